#pragma once
// Web notifications near a corner of the work area: each pop is a small web window
// ("wtl_webwnd_pop") described by a JSON text, shown topmost without activation once its page has
// loaded and its body has text, and closed by its timer, its close button or the host. Pops are
// numbered from 1 by a process-wide manager; the functions run on the GUI thread. Once that manager
// was destroyed (at exit or when the library is unloaded), every function but the close of id 0
// throws std::runtime_error("Dead Reference Detected").
//
// The JSON text: "type" (1: "data" is the URL to load; 2: "data" is HTML put into the page's
// body; 3: "data" is handed to the page function addJsonMsg; other: only the navigation), "width"
// and "height" (277 x 183 when absent or 0), "pos" (0 bottom right, 10 px in from the work area's
// right edge; 1 bottom left; 2 top left; 3 top right; other: the whole work area), "showTime"
// (milliseconds until the pop closes itself; 0 or less: it stays), "data", "url". A member of
// another type counts as absent. The page is told "activePopWindow()" when the pop is deactivated
// or clicked into, and "closePopWindow()" when it closes.

#include "PanekitApi.h"
#include "base/WinTypes.h"

class IVPWebBrowserExternal;

class PANEKIT_API PanekitPop {
 public:
  // The skinned-window manager pops are made with; 0.
  static int panekit_pop_init(unsigned manager);
  // A new pop from the JSON text, owned by `parent`; its id, 0 for a null or empty text, a text
  // that does not parse, or no manager yet.
  static int panekit_pop_new(const WCHAR* json, HWND parent);
  // Creates the pop's window and browser and loads its page; page-script calls through
  // window.external reach `external` (or nothing). 0 when the page is loading, -1 for an unknown,
  // already shown or failing pop. Pops whose windows are gone are let go here.
  static int panekit_pop_show(int id, IVPWebBrowserExternal* external);
  // 0 when the pop was open and is closed now; -1 otherwise (id 0 included).
  static int panekit_pop_close(int id);
  // Closes every pop and forgets them all; 0.
  static int panekit_pop_uninit();

  PanekitPop& operator=(const PanekitPop& other);
};
