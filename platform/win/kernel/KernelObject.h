#pragma once
// Kernel objects behind HANDLE values, for the kernel calls: the objects and their handle table live
// in the base part; these two helpers give the calls raw-pointer ownership and the last error.

#include <memory>

#include "base/HandleTable.h"
#include "base/KernelObject.h"
#include "base/WinTypes.h"

namespace winport {

// Hands out a handle for a new object; the handle owns it until CloseHandle.
HANDLE RegisterHandle(KernelObject* object);
// The object behind a handle that is open, or null with ERROR_INVALID_HANDLE set. The reference
// keeps the object alive while a call works on it, even if another thread closes the handle.
std::shared_ptr<KernelObject> ObjectFromHandle(HANDLE handle);

}  // namespace winport
