#pragma once
// What a HANDLE names: pipes, completion ports, processes, snapshots and the other kernel objects of
// the layer. CloseHandle removes the handle first, then closes the object; other holders of the
// object (a completion or a wait in progress) keep it alive until they are done.

#include "base/WinTypes.h"

constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

namespace winport {

class KernelObject {
 public:
  KernelObject() = default;
  KernelObject(const KernelObject&) = delete;
  KernelObject& operator=(const KernelObject&) = delete;
  virtual ~KernelObject() = default;

  virtual void Close() {}
  // Waits at most `milliseconds` (INFINITE: no limit) for the object to be signalled. Returns
  // WAIT_OBJECT_0, WAIT_TIMEOUT, or WAIT_FAILED with the last error set; objects that cannot be
  // waited for fail with ERROR_INVALID_HANDLE.
  virtual DWORD wait(DWORD milliseconds);
};

}  // namespace winport
