#pragma once
// The host object of one window ("AtlAxWin90", or a caller's window it subclassed): the control's
// container and client site. The window holds one reference until WM_NCDESTROY. It lives on the
// window's thread.

#include "AxWin.h"
#include "com/ComRefCount.h"
#include "com/OleControl.h"

namespace atl {

class AxHostWindow final : public IAxWinHostWindow, public IOleClientSite {
 public:
  // A new host for the window. `original` is the procedure it replaced in a subclassed window,
  // null for an "AtlAxWin90" window.
  static AxHostWindow* Attach(HWND window, WNDPROC original);
  // The window's host with a reference, or null.
  static AxHostWindow* Find(HWND window);
  // The window procedure of "AtlAxWin90" windows and of subclassed ones.
  static LRESULT ClassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT CreateControl(LPCOLESTR name, HWND window, IStream* stream) override;
  HRESULT CreateControlEx(LPCOLESTR name, HWND window, IStream* stream, IUnknown** control, REFIID adviseId,
                          IUnknown* adviseSink) override;
  HRESULT AttachControl(IUnknown* control, HWND window) override;
  HRESULT QueryControl(REFIID iid, void** object) override;
  HRESULT SetExternalDispatch(IDispatch* external) override;
  HRESULT SetExternalUIHandler(IDocHostUIHandlerDispatch* handler) override;

 private:
  AxHostWindow(HWND window, WNDPROC original) : m_window(window), m_original(original) {}
  ~AxHostWindow();

  // True when the host took the message, with its result.
  bool handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  HRESULT activate(IUnknown* control);
  void closeControl();
  void sizeControl(int width, int height);
  LRESULT forwardMessage(MSG* message);
  void detach();

  winport::ComRefCount m_count;
  HWND m_window;
  const WNDPROC m_original;
  IUnknown* m_control = nullptr;
  IDocHostUIHandlerDispatch* m_uiHandler = nullptr;
  IDispatch* m_externalDispatch = nullptr;
};

}  // namespace atl
