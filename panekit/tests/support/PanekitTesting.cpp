#include "support/PanekitTesting.h"

#include <vector>

#include "support/SkinFixture.h"
#include "user/User.h"
#include "user/WindowTable.h"
#include "vpuifrm/VPDUIManager.h"

namespace panekit_testing {

unsigned SkinManager() {
  static const unsigned manager = vpdui_mgr_create(nullptr);
  return manager;
}

void ClickView(const vp::dui::VPDUIView& view) {
  const std::vector<int> region = RegionOf(view);
  vpuifrm_testing::Click(view.toViewEx().getHWND(), region[0] + region[2] / 2, region[1] + region[3] / 2);
}

std::vector<int> RegionOf(const vp::dui::VPDUIView& view) {
  std::vector<int> region(4, -1);
  view.getViewRegion(&region[0], &region[1], &region[2], &region[3]);
  return region;
}

std::vector<HWND> OwnedWindows(HWND owner) {
  std::vector<HWND> owned;
  for (HWND window : winport::WindowTable::instance().topLevelsInZOrder()) {
    if (GetParent(window) == owner) owned.push_back(window);
  }
  return owned;
}

}  // namespace panekit_testing
