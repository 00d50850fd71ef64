/*
 * Implements the Win32 pipe and completion-port entry points over the handle table. Each call
 * looks its handle up as a NamedPipe or CompletionPort and forwards to that object; a missing or
 * mistyped handle becomes ERROR_INVALID_HANDLE. Pipe names are checked and mapped to socket files
 * before a server instance is created or a client opens one. A pipe's overlapped operations work
 * only after CreateIoCompletionPort associates it with a port, and GetQueuedCompletionStatus turns
 * that port's packets back into a Win32 result and last error.
 */
#include "pipe/PipeApi.h"

#include <unistd.h>

#include <string>

#include "base/ErrorCodes.h"
#include "base/HandleTable.h"
#include "base/LastError.h"
#include "kernel/TextConversion.h"
#include "pipe/CompletionPort.h"
#include "pipe/NamedPipe.h"
#include "pipe/PipeFolder.h"

namespace {

// "\\.\pipe\" in any case, as Windows compares it, and at most the pipe-name limit in all.
bool PipeNameFor(LPCWSTR path, std::string* pipe_name) {
  if (!path) return false;
  static const char16_t kPrefix[] = u"\\\\.\\pipe\\";
  std::u16string_view text(path, winport::WideLength(path));
  constexpr std::size_t kPrefixLength = sizeof(kPrefix) / sizeof(kPrefix[0]) - 1;
  // Example: \\.\PIPE\jobs has 13 characters, more than the prefix's 9, and names the pipe jobs. A
  // path of exactly the prefix is refused, as it names no pipe.
  if (text.size() <= kPrefixLength || text.size() > kMaxPipePathLength) return false;
  for (std::size_t i = 0; i < kPrefixLength; ++i) {
    char16_t c = text[i];
    // Only ASCII capitals are folded, which is enough because the prefix is all ASCII lower case.
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != kPrefix[i]) return false;
  }
  *pipe_name = winport::Utf16ToUtf8(text.substr(kPrefixLength));
  return true;
}

// The socket file of a pipe path; false with the last error set when there is none.
bool SocketPathFor(LPCWSTR path, std::string* socket_path, DWORD invalid_error) {
  std::string pipe_name;
  // The caller chooses the error for a malformed name: CreateNamedPipeW reports
  // ERROR_INVALID_NAME, and CreateFileW reports ERROR_FILE_NOT_FOUND.
  if (!PipeNameFor(path, &pipe_name)) {
    SetLastError(invalid_error);
    return false;
  }
  DWORD error = ERROR_SUCCESS;
  // PipeSocketPath's own failure code becomes the last error.
  if (!winport::PipeSocketPath(pipe_name, socket_path, &error)) {
    SetLastError(error);
    return false;
  }
  return true;
}

template <typename T>
std::shared_ptr<T> Lookup(HANDLE handle) {
  auto object = winport::HandleTable::LookupAs<T>(handle);
  // A handle the table cannot give as a T, whether absent or of another kind, sets the error here,
  // so callers just return their failure value.
  if (!object) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

}  // namespace

// Only the name, openMode's first-instance flag and maxInstances are used; the other parameters
// are ignored.
HANDLE CreateNamedPipeW(LPCWSTR name, DWORD openMode, DWORD, DWORD maxInstances, DWORD, DWORD, DWORD, void*) {
  // One to PIPE_UNLIMITED_INSTANCES instances; anything else fails before the name is checked.
  if (maxInstances < 1 || maxInstances > PIPE_UNLIMITED_INSTANCES) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string socket_path;
  if (!SocketPathFor(name, &socket_path, ERROR_INVALID_NAME)) return INVALID_HANDLE_VALUE;
  DWORD error = ERROR_SUCCESS;
  auto pipe = winport::NamedPipe::CreateServer(socket_path, (openMode & FILE_FLAG_FIRST_PIPE_INSTANCE) != 0,
                                               maxInstances, &error);
  if (!pipe) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  // The table keeps the pipe alive. The returned handle is what CreateIoCompletionPort later
  // passes as the pipe's token.
  return winport::HandleTable::Insert(std::move(pipe));
}

BOOL ConnectNamedPipe(HANDLE pipe, LPOVERLAPPED overlapped) {
  auto object = Lookup<winport::NamedPipe>(pipe);
  return object ? object->Connect(overlapped) : FALSE;
}

BOOL DisconnectNamedPipe(HANDLE pipe) {
  auto object = Lookup<winport::NamedPipe>(pipe);
  return object ? object->Disconnect() : FALSE;
}

HANDLE CreateFileW(LPCWSTR name, DWORD, DWORD, void*, DWORD creationDisposition, DWORD, HANDLE) {
  // Only opening an existing pipe is supported.
  if (creationDisposition != OPEN_EXISTING) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string socket_path;
  if (!SocketPathFor(name, &socket_path, ERROR_FILE_NOT_FOUND)) return INVALID_HANDLE_VALUE;
  DWORD error = ERROR_SUCCESS;
  auto pipe = winport::NamedPipe::OpenClient(socket_path, &error);
  if (!pipe) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  return winport::HandleTable::Insert(std::move(pipe));
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, DWORD* bytesRead, LPOVERLAPPED overlapped) {
  auto object = Lookup<winport::NamedPipe>(file);
  // Read, Write and Cancel need a pipe already associated with a port, and Read and Write also
  // need an OVERLAPPED; without these Start fails with ERROR_INVALID_PARAMETER.
  return object ? object->Read(buffer, bytesToRead, bytesRead, overlapped) : FALSE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, DWORD* bytesWritten, LPOVERLAPPED overlapped) {
  auto object = Lookup<winport::NamedPipe>(file);
  return object ? object->Write(buffer, bytesToWrite, bytesWritten, overlapped) : FALSE;
}

BOOL CancelIo(HANDLE file) {
  auto object = Lookup<winport::NamedPipe>(file);
  return object ? object->Cancel() : FALSE;
}

BOOL GetNamedPipeClientProcessId(HANDLE pipe, ULONG* clientProcessId) {
  auto object = Lookup<winport::NamedPipe>(pipe);
  return object ? object->ClientProcessId(clientProcessId) : FALSE;
}

BOOL GetNamedPipeServerProcessId(HANDLE pipe, ULONG* serverProcessId) {
  auto object = Lookup<winport::NamedPipe>(pipe);
  return object ? object->ServerProcessId(serverProcessId) : FALSE;
}

HANDLE CreateIoCompletionPort(HANDLE file, HANDLE existingPort, ULONG_PTR completionKey, DWORD) {
  if (!existingPort) {
    // A new port is made only when the file is INVALID_HANDLE_VALUE; creating a port and
    // associating a file in one call is refused.
    if (file != INVALID_HANDLE_VALUE) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    auto port = winport::CompletionPort::Create();
    if (!port) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    return winport::HandleTable::Insert(std::move(port));
  }
  auto port = Lookup<winport::CompletionPort>(existingPort);
  auto pipe = Lookup<winport::NamedPipe>(file);
  if (!port || !pipe) return nullptr;
  // The pipe's own handle is passed as self, so the port's tokens carry it and Dispatch can look
  // the pipe up again. A second association fails inside Associate.
  if (!pipe->Associate(port, completionKey, file)) return nullptr;
  return existingPort;
}

BOOL GetQueuedCompletionStatus(HANDLE port, DWORD* bytesTransferred, ULONG_PTR* completionKey,
                               LPOVERLAPPED* overlapped, DWORD milliseconds) {
  auto object = Lookup<winport::CompletionPort>(port);
  *overlapped = nullptr;
  if (!object) return FALSE;
  winport::CompletionPacket packet;
  if (!object->Get(milliseconds, &packet)) {
    // Every false from Get, including one from a closed port, is reported as WAIT_TIMEOUT.
    SetLastError(WAIT_TIMEOUT);
    return FALSE;
  }
  *bytesTransferred = packet.bytes;
  *completionKey = packet.key;
  *overlapped = packet.overlapped;
  // A packet from a failed operation still fills every output. FALSE with a non-null overlapped
  // tells the caller that the operation itself failed with the packet's error.
  if (packet.error != ERROR_SUCCESS) {
    SetLastError(packet.error);
    return FALSE;
  }
  return TRUE;
}

BOOL PostQueuedCompletionStatus(HANDLE port, DWORD bytesTransferred, ULONG_PTR completionKey, LPOVERLAPPED overlapped) {
  auto object = Lookup<winport::CompletionPort>(port);
  if (!object) return FALSE;
  // Posted packets always carry ERROR_SUCCESS, so they dequeue as TRUE.
  object->Post(winport::CompletionPacket { bytesTransferred, completionKey, overlapped, ERROR_SUCCESS });
  return TRUE;
}

namespace winport {

BOOL GetNamedPipePeerUserId(HANDLE pipe, ULONG* userId) {
  auto object = Lookup<NamedPipe>(pipe);
  // The uid comes from the peer credentials read when the connection was made; without them the
  // call fails with ERROR_PIPE_NOT_CONNECTED.
  return object ? object->PeerUserId(userId) : FALSE;
}

BOOL GetNamedPipeSocketPath(LPCWSTR name, std::string* socketPath) {
  // Resolves a pipe name to its socket file without creating or opening anything.
  return SocketPathFor(name, socketPath, ERROR_INVALID_NAME) ? TRUE : FALSE;
}

}  // namespace winport
