#pragma once
// The Win32 error code that stands for a Linux errno value, so that code which logs or tests
// GetLastError() sees the numbers it was written for.

#include "base/WinTypes.h"

namespace winport {

DWORD ErrorFromErrno(int error);
// SetLastError(ErrorFromErrno(error)).
void SetLastErrorFromErrno(int error);

}  // namespace winport
