#pragma once
// What panekit's tests share: a manager over panekit's own skin (found beside libpanekit.so), and
// clicks on views.

#include <vector>

#include "vpuifrm/VPDUIWindow.h"

namespace panekit_testing {

// A manager with no folder of its own: the skin comes from panekit's registered folder. Made once.
unsigned SkinManager();
// A click at the middle of the view, sent to its window.
void ClickView(const vp::dui::VPDUIView& view);
// The view's region as x, y, width, height (-1s when not laid out).
std::vector<int> RegionOf(const vp::dui::VPDUIView& view);

}  // namespace panekit_testing
