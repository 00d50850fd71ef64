#pragma once
// A skin layout as read from layouts/<id>.xml: <layout id="..." size="w,h"> around one root view.
// The element names the view's kind; its attributes are kept as text (UTF-16), checked once here.

#include <filesystem>
#include <memory>
#include <string>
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

// The layout in the file; null, logged, when the file is missing or malformed, an element is of no
// known kind or an attribute's value does not parse.
std::shared_ptr<const LayoutDocument> ReadLayout(const std::filesystem::path& file);

}  // namespace dui
}  // namespace vp
