/*
 * Shared helpers: one skin manager created on the first call and reused by every later one, a
 * view's region read as four ints, and a click sent at the centre computed from that region.
 */
#include "support/PanekitTesting.h"

#include <vector>

#include "support/SkinFixture.h"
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

}  // namespace panekit_testing
