#pragma once
// The web window: an application window ("wtl_webwnd" unless named) that shows one web page in
// webpane's browser. libwebpane.so is loaded from panekit's own folder when the window is created;
// without it the window exists and every browser call gives 0. Page-script calls through
// window.external reach the object given to setExternal; browser events reach the sink given to
// SetWebEventSink. Both are let go when the browser is unloaded (the window destroyed), so a window
// made again needs them again. GUI thread only.

#include "PanekitApi.h"
#include "PanekitAppWnd.h"
#include "stringarg/IVPStringArgW.h"
#include "user/Messages.h"

class IVPWebBrowserExternal;
class IWebBrowserEvent;

// modifyWebPageUIState's states.
constexpr unsigned kWebPageLoading = 1;
constexpr unsigned kWebPageLoaded = 2;

class PANEKIT_API PanekitWebWnd : public PanekitAppWnd {
 public:
  PanekitWebWnd();
  // Null or empty: "wtl_webwnd".
  explicit PanekitWebWnd(const WCHAR* layoutId);
  ~PanekitWebWnd();

  // The window and the browser in it; non-zero only when the browser was loaded.
  BOOL createWindow(HWND parent, const _VP_RECT& rect, DWORD style, DWORD exStyle);
  // The browser (unloaded), then the window.
  BOOL destroyWindow();
  BOOL navigate(const WCHAR* url);
  BOOL refresh();
  void setExternal(IVPWebBrowserExternal* external);
  BOOL execScriptString(const WCHAR* script);
  // Calls the page's function with `argc` texts (null entries as empty ones); the function's result
  // goes to `result` (when given) whatever the call gave, empty when it failed.
  BOOL callScriptFuntion(const WCHAR* name, int argc, const WCHAR** argv, vp::IVPStringArgW* result);
  // The host's sink, or null: a sink set before creation is advised when the browser loads.
  void SetWebEventSink(IWebBrowserEvent* sink);
  int ForwardMsg(MSG* message);
  // The loading tip over the page (kWebPageLoading shows it and hides the page, kWebPageLoaded the
  // other way round), when setWebPageTipsVisible allowed it; 1 when the state was applied.
  int modifyWebPageUIState(unsigned state);
  void setWebPageTipsVisible(bool visible);
};
