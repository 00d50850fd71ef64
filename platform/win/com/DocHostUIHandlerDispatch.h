#pragma once
// IDocHostUIHandlerDispatch: the host's say over a browser control's pages (frame and scroll-bar
// flags, context menu, the object page script sees as window.external). The control finds it
// through its client site.

#include "com/Dispatch.h"

inline constexpr IID IID_IDocHostUIHandlerDispatch {
  0x425B5AF0, 0x65F1, 0x11D1, {0x96, 0x11, 0x00, 0x00, 0xF8, 0x1E, 0x0D, 0x0D}};

// Host flags of GetHostInfo that the control acts on.
constexpr DWORD DOCHOSTUIFLAG_NO3DBORDER = 0x00000004;
constexpr DWORD DOCHOSTUIFLAG_SCROLL_NO = 0x00000008;
constexpr DWORD DOCHOSTUIFLAG_FLAT_SCROLLBAR = 0x00000080;

// The slot order is part of the interface.
struct IDocHostUIHandlerDispatch : IDispatch {
  virtual HRESULT ShowContextMenu(DWORD id, DWORD x, DWORD y, IUnknown* commandTarget, IDispatch* object,
                                  HRESULT* result) = 0;
  virtual HRESULT GetHostInfo(DWORD* flags, DWORD* doubleClick) = 0;
  virtual HRESULT ShowUI(DWORD id, IUnknown* activeObject, IUnknown* commandTarget, IUnknown* frame, IUnknown* document,
                         HRESULT* result) = 0;
  virtual HRESULT HideUI() = 0;
  virtual HRESULT UpdateUI() = 0;
  virtual HRESULT EnableModeless(VARIANT_BOOL enable) = 0;
  virtual HRESULT OnDocWindowActivate(VARIANT_BOOL activate) = 0;
  virtual HRESULT OnFrameWindowActivate(VARIANT_BOOL activate) = 0;
  virtual HRESULT ResizeBorder(LONG left, LONG top, LONG right, LONG bottom, IUnknown* window,
                               VARIANT_BOOL frameWindow) = 0;
  virtual HRESULT TranslateAccelerator(DWORD_PTR window, DWORD message, DWORD_PTR wParam, DWORD_PTR lParam,
                                       BSTR commandGroup, DWORD commandId, HRESULT* result) = 0;
  virtual HRESULT GetOptionKeyPath(BSTR* key, DWORD reserved) = 0;
  virtual HRESULT GetDropTarget(IUnknown* dropTarget, IUnknown** replacement) = 0;
  virtual HRESULT GetExternal(IDispatch** external) = 0;
  virtual HRESULT TranslateUrl(DWORD translate, BSTR url, BSTR* translated) = 0;
  virtual HRESULT FilterDataObject(IUnknown* object, IUnknown** replacement) = 0;

 protected:
  ~IDocHostUIHandlerDispatch() = default;
};
