// Makes a web window and a multi-page web window in a process of its own and reports what came of
// them, for the tests that run panekit from a folder without libwebpane.so: "created=<createWindow>
// window=<the window exists> navigate=<navigate>", then "appended=<appendWebPage> pages=<countWebPage>
// tabs=<tabs in the tab bar>".

#include <cstdio>

#include "PanekitMultiWebWnd.h"
#include "PanekitWebWnd.h"
#include "user/GuiApplication.h"
#include "vpuifrm/VPDUIManager.h"

int main() {
  if (winport::EnsureGuiApplication() == nullptr) return 2;
  const unsigned manager = vpdui_mgr_create(nullptr);
  PanekitWebWnd window;
  window.initWindow(manager, nullptr, nullptr);
  const BOOL created = window.createWindow(nullptr, _VP_RECT(), WS_VISIBLE, 0);
  std::printf("created=%d window=%d navigate=%d\n", created, window.isValid() ? 1 : 0,
              window.navigate(u"about:blank"));
  window.destroyWindow();

  PanekitMultiWebWnd pages;
  pages.initWindow(manager, nullptr, nullptr);
  pages.createWindow(nullptr, _VP_RECT(), 0, 0);
  const unsigned appended = pages.appendWebPage(0, nullptr);
  std::printf("appended=%u pages=%u tabs=%d\n", appended, pages.countWebPage(),
              pages.findViewByTag(u"tabHost").countChildren());
  pages.destroyWindow();
  vpdui_mgr_destroy(manager);
  return 0;
}
