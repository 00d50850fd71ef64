#pragma once
// A sink through which a callee in another library hands UTF-16 text back to its caller. Only raw
// characters and lengths cross the boundary, so neither side depends on the other's string layout.

namespace vp {

// Not a COM interface: it is never released or deleted through this pointer, hence no virtual
// destructor. The slot order is part of the interface.
class IVPStringArgW {
 public:
  virtual int assign(const char16_t* text, int length) = 0;
  virtual int append(const char16_t* text, int length) = 0;
  virtual unsigned length() = 0;
  virtual const char16_t* c_str() = 0;

 protected:
  ~IVPStringArgW() = default;
};

}  // namespace vp
