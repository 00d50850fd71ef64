#pragma once
// Modules: the program (a null handle) and the shared libraries loaded into the process, found from
// an address inside them, and their file names.

#include "base/WinTypes.h"

constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_PIN = 0x00000001;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT = 0x00000002;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS = 0x00000004;

// Win32 contract: copies the module's full path and returns its length without the terminator.
// A buffer that is too small gets as much as fits plus a terminator; the result is then the buffer
// size and the last error ERROR_INSUFFICIENT_BUFFER. A null module is the program; a module handle
// that names no loaded module fails with ERROR_INVALID_HANDLE.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);

// With GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS only (else ERROR_NOT_SUPPORTED): `name` is an address
// and `module` gets the module that holds it (the program's handle for the program's own code).
// The handle holds a reference on the library unless UNCHANGED_REFCOUNT is given. An address in no
// module fails with ERROR_MOD_NOT_FOUND.
BOOL GetModuleHandleExW(DWORD flags, LPCWSTR name, HMODULE* module);
