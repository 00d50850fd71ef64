/*
 * Bridges the kernel calls to the handle table: the table takes ownership of each new object, and
 * a lookup miss sets ERROR_INVALID_HANDLE.
 */
#include "kernel/KernelObject.h"

#include "base/ErrorCodes.h"
#include "base/LastError.h"

namespace winport {

// The shared pointer owns the object from here on, so the caller must not delete it.
HANDLE RegisterHandle(KernelObject* object) { return HandleTable::Insert(std::shared_ptr<KernelObject>(object)); }

std::shared_ptr<KernelObject> ObjectFromHandle(HANDLE handle) {
  std::shared_ptr<KernelObject> object = HandleTable::Lookup(handle);
  if (!object) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

}  // namespace winport
