#pragma once
// The ATL control host: the window class "AtlAxWin90", whose windows each hold a host object that
// embeds one control (the host sizes it to the window on WM_SIZE, forwards keys to it on
// WM_FORWARDMSG, closes it when the window goes), and the ATL functions that reach hosts.

#include "com/DocHostUIHandlerDispatch.h"
#include "user/Messages.h"

struct IStream;

inline constexpr char16_t kAtlAxWinClassName[] = u"AtlAxWin90";
// A message forwarded to a window for its accelerators: lParam is the MSG; non-zero when taken.
constexpr UINT WM_FORWARDMSG = 0x037F;

inline constexpr IID IID_IAxWinHostWindow {0xB6EA2050, 0x048A, 0x11D1, {0x82, 0xB9, 0x00, 0xC0, 0x4F, 0xB9, 0x94, 0x2E}};

// The slot order is part of the interface.
struct IAxWinHostWindow : IUnknown {
  virtual HRESULT CreateControl(LPCOLESTR name, HWND window, IStream* stream) = 0;
  // Makes the control named by its programmatic id and activates it in the window; `control` gets
  // it with a reference. Advising a sink on creation is not supported (E_NOTIMPL).
  virtual HRESULT CreateControlEx(LPCOLESTR name, HWND window, IStream* stream, IUnknown** control,
                                  REFIID adviseId, IUnknown* adviseSink) = 0;
  // Closes the control the host holds; with a control, activates that one in its place.
  virtual HRESULT AttachControl(IUnknown* control, HWND window) = 0;
  virtual HRESULT QueryControl(REFIID iid, void** object) = 0;
  virtual HRESULT SetExternalDispatch(IDispatch* external) = 0;
  // The control's UI handler; null removes it.
  virtual HRESULT SetExternalUIHandler(IDocHostUIHandlerDispatch* handler) = 0;

 protected:
  ~IAxWinHostWindow() = default;
};

// Registers "AtlAxWin90" once; false when it cannot be registered.
bool AtlAxWinInit();
// The host object of a window, with a reference; E_FAIL when the window has none.
HRESULT AtlAxGetHost(HWND window, IUnknown** host);
// Makes the control named `name` in `window`. A window without a host (one of the caller's) is
// subclassed and given one. `container` gets the host, `control` the control, each when not null.
HRESULT AtlAxCreateControlEx(LPCOLESTR name, HWND window, IStream* stream, IUnknown** container, IUnknown** control,
                             REFIID adviseId, IUnknown* adviseSink);
HRESULT AtlAxCreateControl(LPCOLESTR name, HWND window, IStream* stream, IUnknown** container);
