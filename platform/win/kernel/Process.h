#pragma once
// Starting, opening, waiting for and ending processes.
//
// CreateProcessW starts `applicationName` with posix_spawn (winport::CreateProcessFromFileW starts
// a program file opened already). Its argv[0] is that path and the rest
// of argv is `commandLine` split the way a Windows program's run time splits a simple command line:
// at blanks (space, tab) outside double quotes, the quotes dropped; there is no backslash escaping.
// The child gets the caller's environment and current folder, no open descriptor beyond 0, 1 and 2
// (no handle inheritance), an empty signal mask and default signal actions.
//
// A process handle holds a pidfd, so it keeps naming the same process after that process ends.
// WaitForSingleObject on it waits for the process to end; handles of our own children reap them.
// TerminateProcess sends SIGKILL: Linux cannot give the process a chosen exit code.

#include "base/WinTypes.h"

#include <string>
#include <string_view>
#include <vector>

constexpr DWORD PROCESS_TERMINATE = 0x0001;
constexpr DWORD SYNCHRONIZE = 0x00100000;

struct STARTUPINFOW {
  DWORD cb;
};

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;  // always null: a Linux process has no separate primary-thread handle
  DWORD dwProcessId;
  DWORD dwThreadId;
};

struct SECURITY_ATTRIBUTES;

// Only the arguments the system passes are supported: no security attributes, no inheritance,
// no creation flags, the caller's environment (null) and current folder (null).
// Fails with ERROR_INVALID_PARAMETER for anything else, and with the start's own error
// (ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_BAD_EXE_FORMAT...) when the program cannot start.
BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, SECURITY_ATTRIBUTES* processAttributes,
                    SECURITY_ATTRIBUTES* threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCWSTR currentDirectory, STARTUPINFOW* startupInfo,
                    PROCESS_INFORMATION* processInformation);

// Null with ERROR_INVALID_PARAMETER when no such process runs.
HANDLE OpenProcess(DWORD desiredAccess, BOOL inheritHandle, DWORD processId);

// Ends the process with SIGKILL; `exitCode` is ignored. Fails with ERROR_ACCESS_DENIED when the
// process may not be signalled or has already ended.
BOOL TerminateProcess(HANDLE process, UINT exitCode);

DWORD GetCurrentProcessId();

namespace winport {

// The argv (after argv[0]) that CreateProcessW gives a program for `commandLine`.
std::vector<std::string> SplitParameters(std::u16string_view commandLine);

// CreateProcessW for a program file opened already (`program`, opened with O_PATH or for reading,
// not taken over): the file that runs is that one, whatever its path names by then. argv[0] is
// `applicationName`, which is only a name here; the rest is as for CreateProcessW (caller's
// environment and folder, default signal actions, no descriptor beyond 0, 1 and 2 but the program's
// own, through which a script's interpreter reads the script).
BOOL CreateProcessFromFileW(int program, LPCWSTR applicationName, LPWSTR commandLine,
                            PROCESS_INFORMATION* processInformation);

}  // namespace winport
