#pragma once
// Named pipes, overlapped I/O and completion ports, with Windows' names, flags and error codes.
// A pipe named "\\.\pipe\<name>" is an AF_UNIX stream socket file in a folder private to the user
// (PipeFolder.h). The instances of a name in one process share its listening socket, which lives
// while any of them is open; the first-instance creation fails while the name is in use, and the
// name disappears with its owner. Overlapped operations complete through a completion port; an
// operation that finishes at once still queues its completion.

#include <cstddef>
#include <string>

#include "base/WinTypes.h"

struct OVERLAPPED {
  ULONG_PTR Internal;      // the operation's status once it has completed
  ULONG_PTR InternalHigh;  // bytes transferred
  DWORD Offset;
  DWORD OffsetHigh;
  HANDLE hEvent;
};
using LPOVERLAPPED = OVERLAPPED*;

constexpr DWORD PIPE_ACCESS_DUPLEX = 0x00000003;
constexpr DWORD FILE_FLAG_FIRST_PIPE_INSTANCE = 0x00080000;
constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000;
constexpr DWORD PIPE_TYPE_BYTE = 0;
constexpr DWORD PIPE_READMODE_BYTE = 0;
constexpr DWORD PIPE_WAIT = 0;
constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD SECURITY_IDENTIFICATION = 0x00010000;
constexpr DWORD SECURITY_SQOS_PRESENT = 0x00100000;
constexpr DWORD PIPE_UNLIMITED_INSTANCES = 255;
// The longest pipe path, "\\.\pipe\" included, in UTF-16 units.
constexpr std::size_t kMaxPipePathLength = 256;

// Server end, byte mode. Fails with ERROR_ACCESS_DENIED when FILE_FLAG_FIRST_PIPE_INSTANCE is given
// and the name is taken, ERROR_PIPE_BUSY without the flag when another process has the name or this
// one has maxInstances instances of it (1 to PIPE_UNLIMITED_INSTANCES), ERROR_INVALID_NAME for a
// name that is not a pipe path or is longer than kMaxPipePathLength, ERROR_ACCESS_DENIED when the
// user's pipe folder is refused.
HANDLE CreateNamedPipeW(LPCWSTR name, DWORD openMode, DWORD pipeMode, DWORD maxInstances, DWORD outBufferSize,
                        DWORD inBufferSize, DWORD defaultTimeOut, void* securityAttributes);
// Overlapped accept of the instance's client: ERROR_IO_PENDING, ERROR_PIPE_CONNECTED when the client
// is already there, ERROR_NO_DATA when it already left again.
BOOL ConnectNamedPipe(HANDLE pipe, LPOVERLAPPED overlapped);
// Drops the instance's client (its pending operations fail with ERROR_PIPE_NOT_CONNECTED); the
// instance keeps the name and takes no new client until the next ConnectNamedPipe.
BOOL DisconnectNamedPipe(HANDLE pipe);

// Client end of a pipe (only pipe paths). Waits (bounded) for the server's answer and fails at once
// with ERROR_PIPE_BUSY when the instance is taken, ERROR_FILE_NOT_FOUND when no pipe has the name.
HANDLE CreateFileW(LPCWSTR name, DWORD desiredAccess, DWORD shareMode, void* securityAttributes,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);

// Overlapped only (the handle must be associated with a completion port). A read of a pipe whose
// peer has gone fails with ERROR_BROKEN_PIPE; a write to it with ERROR_NO_DATA.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, DWORD* bytesRead, LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, DWORD* bytesWritten, LPOVERLAPPED overlapped);
// Pending operations complete with ERROR_OPERATION_ABORTED.
BOOL CancelIo(HANDLE file);

BOOL GetNamedPipeClientProcessId(HANDLE pipe, ULONG* clientProcessId);
BOOL GetNamedPipeServerProcessId(HANDLE pipe, ULONG* serverProcessId);

// existingPort null: a new port (file must be INVALID_HANDLE_VALUE). Otherwise associates the file
// with the port under the key and returns the port.
HANDLE CreateIoCompletionPort(HANDLE file, HANDLE existingPort, ULONG_PTR completionKey, DWORD concurrentThreads);
// TRUE with a completed operation; FALSE with *overlapped set for a failed one (its error in
// GetLastError); FALSE with *overlapped null and WAIT_TIMEOUT when the time ran out.
BOOL GetQueuedCompletionStatus(HANDLE port, DWORD* bytesTransferred, ULONG_PTR* completionKey,
                               LPOVERLAPPED* overlapped, DWORD milliseconds);
BOOL PostQueuedCompletionStatus(HANDLE port, DWORD bytesTransferred, ULONG_PTR completionKey, LPOVERLAPPED overlapped);

namespace winport {

// The user id of the process at the other end of a connected pipe (the kernel's word for it, not
// anything the peer says).
BOOL GetNamedPipePeerUserId(HANDLE pipe, ULONG* userId);

// The socket file that a pipe path names (for tests and tools that reach it without the pipe layer).
BOOL GetNamedPipeSocketPath(LPCWSTR name, std::string* socketPath);

}  // namespace winport
