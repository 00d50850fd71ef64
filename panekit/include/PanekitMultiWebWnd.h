#pragma once
// The multi-page web window ("wtl_webwnd_multi"): up to five web pages, each in its own browser,
// with a tab bar to switch and close them; with one page the window shows its icon and title in
// place of the tab bar. Pages are named by ids (given, or made by a counter the process's windows
// share). GUI thread only.

#include "PanekitApi.h"
#include "PanekitAppWnd.h"
#include "stringarg/IVPStringArgW.h"
#include "user/Messages.h"

class IVPWebBrowserExternal;
class IWebBrowserEvent;

class PANEKIT_API PanekitMultiWebWnd : public PanekitAppWnd {
 public:
  PanekitMultiWebWnd();
  ~PanekitMultiWebWnd();

  // A visible overlapped pop-up; non-zero when made.
  BOOL createWindow(HWND parent, const _VP_RECT& rect, DWORD style, DWORD exStyle);
  // Every page, then the window.
  BOOL destroyWindow();
  // A new page, selected, with its external object (or null); the id asked for (0: any) when it is
  // free, else a new one; 0 when no page could be made (five there already, no tab bar, no browser).
  unsigned appendWebPage(unsigned pageId, IVPWebBrowserExternal* external);
  unsigned countWebPage();
  unsigned selectedWebPageId();
  BOOL selectWebPage(unsigned pageId);
  BOOL existWebPage(unsigned pageId);
  BOOL navigate(unsigned pageId, const WCHAR* url);
  // The title on the page's tab; nothing for page id 0 or an empty title.
  void SetWebPageTitle(unsigned pageId, const WCHAR* title);
  BOOL callScriptFuntion(unsigned pageId, const WCHAR* name, int argc, const WCHAR** argv, vp::IVPStringArgW* result);
  // Kept for the pages appended afterwards.
  void SetWebEventSink(IWebBrowserEvent* sink);
  int ForwardMsg(MSG* message);
  // Runs nothing: 0.
  BOOL execScriptString(const WCHAR* script);
};
