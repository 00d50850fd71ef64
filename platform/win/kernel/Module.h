#pragma once
// Module file names. Only the program itself (a null module handle) is known here.

#include "base/WinTypes.h"

// Win32 contract: copies the program's full path and returns its length without the terminator.
// A buffer that is too small gets as much as fits plus a terminator; the result is then the buffer
// size and the last error ERROR_INSUFFICIENT_BUFFER. Another module handle fails with
// ERROR_INVALID_HANDLE.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);
