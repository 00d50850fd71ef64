#pragma once
// IUnknown, the root of every COM interface: QueryInterface, AddRef, Release in this slot order.
// Objects are handed out with one reference taken; the last Release frees them.

#include "base/WinTypes.h"
#include "com/ComErrors.h"
#include "com/Guid.h"

inline constexpr IID IID_IUnknown {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The slot order is part of the interface. No virtual destructor: objects die through Release.
struct IUnknown {
  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};
