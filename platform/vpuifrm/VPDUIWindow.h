#pragma once
// A skinned window: a window of the window system whose look and views come from a skin layout.
// Set it up with initWindow (the manager, a sink and a message map), then createWindow or doModal.
// Messages go to the message maps first (initWindow's, then the filters in the order added, map id
// 0; the first that handles one stops it), then to the views, then to DefWindowProcW. View events
// go to the sinks in the same order until one answers 0. The object may be deleted while its
// window lives: the window then goes without calling its maps or sinks. GUI thread only.

#include "atl/MessageMap.h"
#include "base/WinTypes.h"
#include "user/Window.h"
#include "vpuifrm/IVPDUIFrameEvent.h"
#include "vpuifrm/VPDUIFrame.h"

// A window rectangle; the default (zero size) one asks for the layout's size, centred.
struct _VP_RECT {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

class VPDUIWindow : public vp::dui::VPDUIFrame {
 public:
  VPDUIWindow();
  ~VPDUIWindow();

  // Before creation. False for a window that exists already or an unknown manager (kept all the
  // same, so that creation fails).
  bool initWindow(unsigned manager, IVPDUIFrameEvent* sink, ATL::CMessageMap* map);
  // Builds the views of the layout and creates the window (shown after WM_INITDIALOG when the style
  // has WS_VISIBLE); without a rectangle it takes the layout's size, centred on the parent or owner,
  // else on the work area. Sends the created event, then WM_INITDIALOG. Null, logged, when the
  // manager, the layout or the window cannot be had, or the window exists already.
  HWND createWindow(const WCHAR* layoutId, HWND parent, const _VP_RECT& rect = _VP_RECT(), DWORD style = WS_POPUP,
                    DWORD exStyle = 0);
  // Creates the window as a pop-up of `owner`, shows it, disables the owner and runs messages until
  // endDialog; then destroys the window, enables the owner again and returns endDialog's code. A
  // window destroyed otherwise, or WM_QUIT (posted again for the loops outside), ends it with -1;
  // so does a window that cannot be created.
  int doModal(const WCHAR* layoutId, HWND owner, const _VP_RECT& rect = _VP_RECT());
  // Ends the modal run with the code; false when none runs.
  bool endDialog(int code);
  bool destroyWindow();
  // Centres the window on its parent or owner, else on the work area.
  bool centerWindow();
  // Lays out and paints the window now.
  bool renderWindow();
  // One more message map and sink (either may be null). A pair already added is not added again.
  bool addMessageFilter(ATL::CMessageMap* map, IVPDUIFrameEvent* sink);
};
