// Makes a web window in a process of its own and reports what came of it, for the tests that run
// panekit from a folder without libwebpane.so: "created=<createWindow> window=<the window exists>
// navigate=<navigate>".

#include <cstdio>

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
  vpdui_mgr_destroy(manager);
  return 0;
}
