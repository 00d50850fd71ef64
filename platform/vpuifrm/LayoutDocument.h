#pragma once
// A skin layout as read from layouts/<id>.xml: <layout id="..." size="w,h"> around one root view.
// The element names the view's kind; its attributes are kept as text (UTF-16), checked once here.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vpuifrm/View.h"

namespace vp {
namespace dui {

struct LayoutNode {
  ViewKind kind = ViewKind::View;
  std::vector<std::pair<std::string, std::u16string>> attributes;
  std::vector<LayoutNode> children;
};

struct LayoutDocument {
  std::u16string id;
  int width = 0;
  int height = 0;
  LayoutNode root;
};

// Views nest at most this deep in one layout (the root view at depth 1); a deeper layout is refused.
constexpr int kDeepestLayout = 256;

// The layout in the file; null, logged, when the file is missing or malformed, an element is of no
// known kind, an attribute's value does not parse or lies beyond its range, or the views nest
// deeper than kDeepestLayout.
std::shared_ptr<const LayoutDocument> ReadLayout(const std::filesystem::path& file);
// The same from a layout file's text; `name` names it in the log.
std::shared_ptr<const LayoutDocument> ReadLayoutText(std::string_view text, const std::string& name);

// The views a layout node describes, with their attributes (checked when the layout was read).
std::unique_ptr<View> BuildViews(const LayoutNode& node, FrameHost* frame);

}  // namespace dui
}  // namespace vp
