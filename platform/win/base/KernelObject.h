#pragma once
// What a HANDLE names: pipes, completion ports and the other kernel objects of the layer.
// CloseHandle removes the handle first, then closes the object; other holders of the object (a
// completion in progress) keep it alive until they are done.

namespace winport {

class KernelObject {
 public:
  KernelObject() = default;
  KernelObject(const KernelObject&) = delete;
  KernelObject& operator=(const KernelObject&) = delete;
  virtual ~KernelObject() = default;

  virtual void Close() {}
};

}  // namespace winport
