#pragma once
// The OLE interfaces between a control container (the ATL host window) and a control embedded in
// it: the container gives the control a site and a window to live in, sizes it, forwards keys to
// it, tells it when what it hands out changes, and closes it; the control answers its own window.
// Each interface declares the members its users call, in Windows' relative order.

#include "base/WinTypes.h"
#include "com/Dispatch.h"
#include "com/OleWindow.h"
#include "com/Unknown.h"

struct MSG;
struct IOleClientSite;

constexpr LONG OLEIVERB_INPLACEACTIVATE = -5;
constexpr DWORD OLECLOSE_NOSAVE = 1;

inline constexpr IID IID_IOleObject {0x00000112, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IOleInPlaceObject {0x00000113, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IOleInPlaceActiveObject {
  0x00000117, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IOleClientSite {0x00000118, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IOleControl {0xB196B288, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IServiceProvider {0x6D5140C1, 0x7436, 0x11CE, {0x80, 0x34, 0x00, 0xAA, 0x00, 0x60, 0x09, 0xFA}};

// The slot order of each interface is part of it.
struct IOleInPlaceActiveObject : IOleWindow {
  // S_OK when the control took the message, S_FALSE when the caller should handle it.
  virtual HRESULT TranslateAccelerator(MSG* message) = 0;

 protected:
  ~IOleInPlaceActiveObject() = default;
};

struct IOleInPlaceObject : IOleWindow {
  virtual HRESULT SetObjectRects(const RECT* position, const RECT* clip) = 0;

 protected:
  ~IOleInPlaceObject() = default;
};

struct IOleObject : IUnknown {
  virtual HRESULT SetClientSite(IOleClientSite* site) = 0;
  virtual HRESULT Close(DWORD saveOption) = 0;
  // OLEIVERB_INPLACEACTIVATE: the control makes its window as a child of `parent` at `position`.
  virtual HRESULT DoVerb(LONG verb, MSG* message, IOleClientSite* site, LONG index, HWND parent,
                         const RECT* position) = 0;

 protected:
  ~IOleObject() = default;
};

struct IOleControl : IUnknown {
  // The container's settings changed (DISPID_UNKNOWN: any of them, a new UI handler among them).
  virtual HRESULT OnAmbientPropertyChange(DISPID id) = 0;

 protected:
  ~IOleControl() = default;
};

// The container's side; the control asks it for further interfaces (the UI handler).
struct IOleClientSite : IUnknown {
 protected:
  ~IOleClientSite() = default;
};

struct IServiceProvider : IUnknown {
  virtual HRESULT QueryService(REFGUID service, REFIID iid, void** object) = 0;

 protected:
  ~IServiceProvider() = default;
};
