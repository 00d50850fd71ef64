#pragma once
// What the control needs that Windows' control did not: QtWebKit cannot hand page script an object
// whose members are looked up as they are used, so the host names the members window.external
// shall have. Each is then looked up in the host's object at its first call.

#include "com/Unknown.h"

inline constexpr IID IID_IWebExternalMembers {
  0x6B1D3C2E, 0x94A7, 0x4F0B, {0x8E, 0x51, 0x2D, 0x7C, 0x90, 0x13, 0xA4, 0x6F}};

// The slot order is part of the interface.
struct IWebExternalMembers : IUnknown {
  // Replaces the list; documents made from then on get these members.
  virtual HRESULT SetExternalMembers(const LPCOLESTR* names, UINT count) = 0;

 protected:
  ~IWebExternalMembers() = default;
};
