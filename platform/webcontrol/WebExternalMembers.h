#pragma once
// What the control needs that Windows' control did not: QtWebKit cannot hand page script an object
// whose members are looked up as they are used, so the host names the members window.external
// shall have (each is then looked up in the host's object at its first call); and script cannot
// ask the host for window.external as it touches it, so the host says when its answer changed.

#include "com/Unknown.h"

inline constexpr IID IID_IWebExternalMembers {
  0x6B1D3C2E, 0x94A7, 0x4F0B, {0x8E, 0x51, 0x2D, 0x7C, 0x90, 0x13, 0xA4, 0x6F}};

// The slot order is part of the interface.
struct IWebExternalMembers : IUnknown {
  // Replaces the list; documents made from then on get these members.
  virtual HRESULT SetExternalMembers(const LPCOLESTR* names, UINT count) = 0;
  // The site's UI handler may answer GetExternal otherwise now (the host advised or withdrew its
  // object): the shown top-frame document gets window.external, without a reload, when the handler
  // gives an object and the document's origin is allowed; else it has none any more.
  virtual HRESULT RefreshExternal() = 0;

 protected:
  ~IWebExternalMembers() = default;
};
