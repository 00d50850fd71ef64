#pragma once
// Waiting and the millisecond tick count.

#include "base/WinTypes.h"

void Sleep(DWORD milliseconds);  // INFINITE sleeps for good

// Milliseconds of a monotonic clock; the 32-bit count wraps after about 49.7 days.
DWORD GetTickCount();
ULONGLONG GetTickCount64();
