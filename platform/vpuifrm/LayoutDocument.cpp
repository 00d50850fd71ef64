/*
 * Reads layout XML with pugixml into a LayoutNode tree and checks it once. The root element must
 * be <layout>. An optional size is read through the fixSize style parser, and exactly one element
 * child must be the root view. ReadNode then descends recursively, mapping element names to kinds
 * and testing every attribute against a scratch ViewStyle. Any failure is logged and gives null.
 * BuildViews later turns a checked tree into Views, applying the attributes in document order.
 */
#include "vpuifrm/LayoutDocument.h"

#include <cstring>
#include <optional>

#include <pugixml.hpp>

#include "kernel/TextConversion.h"
#include "vpbase/Logging.h"
#include "vpuifrm/ViewStyle.h"

namespace vp {
namespace dui {

namespace {

struct ElementKind {
  const char* element;
  ViewKind kind;
};

// Element names are matched case-sensitively with strcmp; a new kind needs an entry here.
constexpr ElementKind kElements[] = {
    {"view", ViewKind::View},     {"text", ViewKind::Text}, {"image", ViewKind::Image},
    {"button", ViewKind::Button}, {"stub", ViewKind::Stub}, {"real", ViewKind::Real},
    {"movie", ViewKind::Movie},   {"tabhost", ViewKind::TabHost}, {"list", ViewKind::List},
    {"menuhost", ViewKind::MenuHost},
};

// A name not in the table gives nullopt, which ReadNode refuses.
std::optional<ViewKind> KindOf(const char* element) {
  for (const ElementKind& known : kElements) {
    if (std::strcmp(known.element, element) == 0) return known.kind;
  }
  return std::nullopt;
}

// The attributes views take besides their style.
bool IsViewAttribute(std::string_view name) { return name == "id" || name == "tag"; }

bool ReadNode(const pugi::xml_node& element, const std::string& file, int depth, LayoutNode* node) {
  // The root comes in at depth 1, so at most 256 levels are accepted. This also bounds the
  // recursion here and in BuildViews.
  if (depth > kDeepestLayout) {
    LOG(ERROR) << "layout " << file << ": views nest deeper than " << kDeepestLayout;
    return false;
  }
  const std::optional<ViewKind> kind = KindOf(element.name());
  if (!kind) {
    LOG(ERROR) << "layout " << file << ": unknown element <" << element.name() << ">";
    return false;
  }
  node->kind = *kind;
  // The probe only tests values: whatever it receives is dropped. The real view applies the
  // attributes again in BuildViews.
  ViewStyle probe;
  for (const pugi::xml_attribute& attribute : element.attributes()) {
    const std::string name = attribute.name();
    const std::u16string value = winport::Utf8ToUtf16(attribute.value());
    // An id is checked with ParseViewId, and an id or tag never goes to the style parser.
    if (name == "id" && !ParseViewId(value)) {
      LOG(ERROR) << "layout " << file << ": <" << element.name() << "> has a malformed id";
      return false;
    }
    // Only a Malformed result refuses the layout; any other result of the style parser lets the
    // attribute through.
    if (!IsViewAttribute(name) && ApplyStyleAttribute(probe, name, value) == AttributeResult::Malformed) {
      LOG(ERROR) << "layout " << file << ": <" << element.name() << "> has a malformed " << name
                 << " (or one beyond its range)";
      return false;
    }
    // Every attribute is kept as text in document order, id and tag included.
    node->attributes.emplace_back(name, value);
  }
  for (const pugi::xml_node& child : element.children()) {
    // Text, comment and other non-element nodes are skipped.
    if (child.type() != pugi::node_element) continue;
    node->children.emplace_back();
    // The first child that fails aborts the whole tree.
    if (!ReadNode(child, file, depth + 1, &node->children.back())) return false;
  }
  return true;
}

std::shared_ptr<const LayoutDocument> ReadDocument(const pugi::xml_document& document,
                                                   const pugi::xml_parse_result& parsed, const std::string& name) {
  if (!parsed) {
    LOG(ERROR) << "layout " << name << " not read: " << parsed.description();
    return nullptr;
  }
  const pugi::xml_node layout = document.document_element();
  if (std::strcmp(layout.name(), "layout") != 0) {
    LOG(ERROR) << "layout " << name << ": the root element is not <layout>";
    return nullptr;
  }
  auto result = std::make_shared<LayoutDocument>();
  result->id = winport::Utf8ToUtf16(layout.attribute("id").value());
  // size="300,200" goes through the fixSize parser and gives width 300 and height 200. A value the
  // parser applies but marks fromFar is refused as well.
  if (const pugi::xml_attribute size = layout.attribute("size")) {
    ViewStyle probe;
    const AttributeResult read = ApplyStyleAttribute(probe, "fixSize", winport::Utf8ToUtf16(size.value()));
    if (read != AttributeResult::Applied || probe.width.fromFar || probe.height.fromFar) {
      LOG(ERROR) << "layout " << name << ": malformed size (or one beyond " << kLargestExtent << ")";
      return nullptr;
    }
    result->width = probe.width.value;
    result->height = probe.height.value;
  }
  pugi::xml_node root;
  int roots = 0;
  // The last element child is remembered, and the count refuses zero or several roots.
  for (const pugi::xml_node& child : layout.children()) {
    if (child.type() != pugi::node_element) continue;
    root = child;
    ++roots;
  }
  if (roots != 1) {
    LOG(ERROR) << "layout " << name << ": " << roots << " root views, one expected";
    return nullptr;
  }
  if (!ReadNode(root, name, 1, &result->root)) return nullptr;
  return result;
}

}  // namespace

std::shared_ptr<const LayoutDocument> ReadLayout(const std::filesystem::path& file) {
  const std::string name = file.string();
  pugi::xml_document document;
  const pugi::xml_parse_result parsed = document.load_file(name.c_str());
  return ReadDocument(document, parsed, name);
}

std::shared_ptr<const LayoutDocument> ReadLayoutText(std::string_view text, const std::string& name) {
  pugi::xml_document document;
  // The buffer is parsed directly; name is used only in log lines.
  const pugi::xml_parse_result parsed = document.load_buffer(text.data(), text.size());
  return ReadDocument(document, parsed, name);
}

std::unique_ptr<View> BuildViews(const LayoutNode& node, FrameHost* frame) {
  auto view = std::make_unique<View>(node.kind, frame);
  // Buttons default to centred text before their attributes, so an explicit align attribute
  // overrides it.
  if (node.kind == ViewKind::Button) view->style.align = TextAlign::Center;
  for (const auto& attribute : node.attributes) view->applyAttribute(attribute.first, attribute.second);
  // Children are built recursively and added in document order.
  for (const LayoutNode& child : node.children) view->add(BuildViews(child, frame));
  return view;
}

}  // namespace dui
}  // namespace vp
