#pragma once
// Process and module snapshots (the Tool Help calls), read from /proc.
//
// A process's executable file name is the base name of /proc/<pid>/exe and its one module is the
// program itself: the full path that link names. Processes whose link cannot be read (kernel
// threads, other users' processes) are left out.

#include <climits>

#include "base/WinTypes.h"

constexpr DWORD TH32CS_SNAPPROCESS = 0x00000002;
constexpr DWORD TH32CS_SNAPMODULE = 0x00000008;
constexpr int MAX_MODULE_NAME32 = 255;
// Linux paths are not bound by MAX_PATH: a module's path holds every path /proc can name (at most
// PATH_MAX - 1 bytes, so as many UTF-16 units), or a program in a deep folder would go unseen.
constexpr int kMaxModulePath = PATH_MAX;

struct PROCESSENTRY32W {
  DWORD dwSize;
  DWORD th32ProcessID;
  DWORD th32ParentProcessID;
  WCHAR szExeFile[MAX_PATH];
};

struct MODULEENTRY32W {
  DWORD dwSize;
  DWORD th32ProcessID;
  WCHAR szModule[MAX_MODULE_NAME32 + 1];
  WCHAR szExePath[kMaxModulePath];
};

// TH32CS_SNAPPROCESS lists every process (processId ignored); TH32CS_SNAPMODULE lists the modules
// of `processId` (0: the calling process) and fails with ERROR_ACCESS_DENIED or
// ERROR_INVALID_PARAMETER when that process cannot be read. Failure returns INVALID_HANDLE_VALUE.
HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId);
BOOL Process32FirstW(HANDLE snapshot, PROCESSENTRY32W* entry);
BOOL Process32NextW(HANDLE snapshot, PROCESSENTRY32W* entry);
BOOL Module32FirstW(HANDLE snapshot, MODULEENTRY32W* entry);
