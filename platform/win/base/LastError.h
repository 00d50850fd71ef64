#pragma once
// The calling thread's last error, as GetLastError and SetLastError keep it.

#include "base/WinTypes.h"

DWORD GetLastError();
void SetLastError(DWORD error);
