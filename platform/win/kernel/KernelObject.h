#pragma once
// Kernel objects behind HANDLE values: CloseHandle and WaitForSingleObject work on every kind.
// A handle is the address of a live object; handles are tracked, so a stale or made-up handle
// fails with ERROR_INVALID_HANDLE instead of being followed.

#include "base/WinTypes.h"

#include <memory>

constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

namespace winport {

class KernelObject {
 public:
  KernelObject() = default;
  KernelObject(const KernelObject&) = delete;
  KernelObject& operator=(const KernelObject&) = delete;
  virtual ~KernelObject() = default;

  // Waits at most `milliseconds` (INFINITE: no limit) for the object to be signalled.
  // Returns WAIT_OBJECT_0, WAIT_TIMEOUT, or WAIT_FAILED with the last error set.
  virtual DWORD wait(DWORD milliseconds);
};

// Hands out a handle for a new object; the handle owns it until CloseHandle.
HANDLE RegisterHandle(KernelObject* object);
// The object behind a handle that is open, or null with ERROR_INVALID_HANDLE set. The reference
// keeps the object alive while a call works on it, even if another thread closes the handle.
std::shared_ptr<KernelObject> ObjectFromHandle(HANDLE handle);

}  // namespace winport

BOOL CloseHandle(HANDLE handle);
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
