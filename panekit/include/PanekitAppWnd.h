#pragma once
// The application window: a skinned window from a layout ("wtl_window" unless named) with a title
// bar whose parts (icon, title, close, feedback, minimise, maximise, refresh) a style word switches.
// The web window and the message box are built on it. GUI thread only.

#include "PanekitApi.h"
#include "vpuifrm/VPDUIWindow.h"

class PanekitAppWndData;

// Title-bar parts of the style word.
constexpr DWORD kWtlStyleIcon = 1;
constexpr DWORD kWtlStyleTitle = 2;
constexpr DWORD kWtlStyleClose = 4;
constexpr DWORD kWtlStyleFeedback = 8;
constexpr DWORD kWtlStyleMinimize = 16;
constexpr DWORD kWtlStyleMaximize = 32;
constexpr DWORD kWtlStyleRefresh = 64;
constexpr DWORD kWtlStyleSystemMenu = 128;

class PANEKIT_API PanekitAppWnd : public VPDUIWindow {
 public:
  PanekitAppWnd();
  // Null or empty: "wtl_window".
  explicit PanekitAppWnd(const WCHAR* layoutId);
  ~PanekitAppWnd();
  PanekitAppWnd(const PanekitAppWnd&) = delete;
  PanekitAppWnd& operator=(const PanekitAppWnd&) = delete;

  // Null or empty clears the id (creation then fails).
  void setVPDUIXmlId(const WCHAR* layoutId);
  // A child window (WS_CHILD in the style) or a pop-up, with WS_CLIPSIBLINGS; non-zero when made.
  BOOL createWindow(HWND parent, const _VP_RECT& rect, DWORD style, DWORD exStyle);
  int doModal(HWND owner, const _VP_RECT& rect);
  // The window's text and the title view's; non-zero when the window has a title view.
  BOOL setTitle(const WCHAR* text);
  // The title view's text; null without one.
  const WCHAR* getTitle();
  // The title bar's height; 0 without one.
  int getHeadHeight();
  // Fills the body stub with a layout, once; the inflation's result, 0 otherwise.
  BOOL setWndBody(const WCHAR* layoutId);
  // Takes bits out of the style word and puts bits in; when the word changes, shows or hides each
  // part (and switches the window styles that go with them).
  void modifyWtlStyle(DWORD remove, DWORD add);
  bool checkWtlStyle(DWORD mask);
  // The title icon: its skin, a fixed width (0: as it is), the image of its strip (-1: as it is).
  void setWtlIcon(const WCHAR* skin, unsigned width, int subImage);
  // A message box owned by this window, with this window's manager.
  int msgBox(const WCHAR* text, const WCHAR* title, int type);

 protected:
  PanekitAppWndData* m_data;  // owned
  void* m_reserved;           // the subclass's: the web window's browser host
};
