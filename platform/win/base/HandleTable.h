#pragma once
// The process's handles. A handle is an id, never an address, so that a stale or forged handle is
// refused (ERROR_INVALID_HANDLE) instead of reaching freed memory; ids are not reused.

#include <memory>

#include "base/KernelObject.h"
#include "base/WinTypes.h"

namespace winport {

class HandleTable {
 public:
  static HANDLE Insert(std::shared_ptr<KernelObject> object);
  static std::shared_ptr<KernelObject> Lookup(HANDLE handle);
  template <typename T>
  static std::shared_ptr<T> LookupAs(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(Lookup(handle));
  }
  static std::shared_ptr<KernelObject> Remove(HANDLE handle);
};

}  // namespace winport

// Closes any handle of the layer; FALSE with ERROR_INVALID_HANDLE when it names nothing.
BOOL CloseHandle(HANDLE handle);
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
