#pragma once
// The 8-bit twin of the wide string sink: a callee in another library hands 8-bit text (JSON, ids)
// back to its caller through raw characters and lengths only.

namespace vp {

// Not a COM interface: it is never released or deleted through this pointer, hence no virtual
// destructor. The slot order is part of the interface.
class IVPStringArgA {
 public:
  virtual int assign(const char* text, int length) = 0;
  virtual int append(const char* text, int length) = 0;
  virtual unsigned length() = 0;
  virtual const char* c_str() = 0;

 protected:
  ~IVPStringArgA() = default;
};

}  // namespace vp
