// Reads arbitrary bytes as a skin layout. A layout that reads is built into views and laid out as
// a window would lay it out: at its own size, then at the largest a window may take.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "vpbase/Logging.h"
#include "vpuifrm/LayoutDocument.h"
#include "vpuifrm/ViewLayout.h"

namespace {

constexpr int kLargestWindowSide = 16384;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  logging::SetMinLogLevel(logging::LOG_FATAL);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::shared_ptr<const vp::dui::LayoutDocument> layout = vp::dui::ReadLayoutText(text, "fuzz input");
  if (layout == nullptr) return 0;
  const std::unique_ptr<vp::dui::View> root = vp::dui::BuildViews(layout->root, nullptr);
  root->layoutRoot = true;
  std::vector<unsigned> changed;
  vp::dui::LayOutViews(*root, layout->width, layout->height, &changed);
  vp::dui::LayOutViews(*root, kLargestWindowSide, kLargestWindowSide, &changed);
  return 0;
}
