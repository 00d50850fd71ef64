/*
 * Keeps the tree of views: each view owns its children through unique_ptr and holds a plain
 * pointer to its parent, which add sets and remove clears. A view registers itself with
 * ViewRegistry when built and unregisters when destroyed, so its handle finds it while it lives.
 * Searches by tag or id go depth first, this view before its children; visibility and ancestry
 * checks walk up the parent pointers.
 */
#include "vpuifrm/View.h"

#include <algorithm>

#include "vpuifrm/ViewRegistry.h"

namespace vp {
namespace dui {

// m_handle is declared first, so the view is registered before its other members are set.
View::View(ViewKind kind, FrameHost* frame) : m_handle(ViewRegistry::add(this)), m_kind(kind), m_frame(frame) {}

View::~View() {
  // Children first, so that no handle names a view half torn down.
  m_children.clear();
  ViewRegistry::remove(m_handle);
}

int View::type() const {
  switch (m_kind) {
    case ViewKind::View: return kViewTypeView;
    case ViewKind::Text: return kViewTypeText;
    case ViewKind::Image: return kViewTypeImage;
    case ViewKind::Button: return kViewTypeButton;
    case ViewKind::Stub: return kViewTypeStub;
    case ViewKind::Real: return kViewTypeReal;
    case ViewKind::Movie: return kViewTypeMovie;
    case ViewKind::TabHost: return kViewTypeTabHost;
    case ViewKind::TabItem: return kViewTypeTabItem;
    case ViewKind::List: return kViewTypeList;
    case ViewKind::MenuHost: return kViewTypeMenuHost;
    case ViewKind::ListItem: return kViewTypeListItem;
  }
  return 0;
}

AttributeResult View::applyAttribute(std::string_view name, const std::u16string& value) {
  if (name == "tag") {
    tag = value;
    return AttributeResult::Applied;
  }
  if (name == "id") {
    const std::optional<unsigned> number = ParseViewId(value);
    if (!number) return AttributeResult::Malformed;
    id = *number;
    return AttributeResult::Applied;
  }
  // Any other name goes to the style parser, which answers Unknown for names it does not know.
  return ApplyStyleAttribute(style, name, value);
}

View* View::add(std::unique_ptr<View> child, int position) {
  child->m_parent = this;
  View* added = child.get();
  // A position out of range appends: with three children, position 5 or -1 puts the child fourth.
  if (position < 0 || position >= static_cast<int>(m_children.size())) {
    m_children.push_back(std::move(child));
  } else {
    m_children.insert(m_children.begin() + position, std::move(child));
  }
  return added;
}

std::unique_ptr<View> View::remove(View* child) {
  const auto found = std::find_if(m_children.begin(), m_children.end(),
                                  [child](const std::unique_ptr<View>& held) { return held.get() == child; });
  // Not a child of this view: nothing changes and null comes back.
  if (found == m_children.end()) return nullptr;
  std::unique_ptr<View> removed = std::move(*found);
  m_children.erase(found);
  removed->m_parent = nullptr;
  return removed;
}

int View::indexOf(const View* child) const {
  for (std::size_t i = 0; i < m_children.size(); ++i) {
    if (m_children[i].get() == child) return static_cast<int>(i);
  }
  return -1;
}

View* View::findByTag(const std::u16string& wanted) {
  if (tag == wanted) return this;
  for (const std::unique_ptr<View>& child : m_children) {
    if (View* found = child->findByTag(wanted)) return found;
  }
  return nullptr;
}

View* View::findById(unsigned wanted) {
  // id defaults to 0, so findById(0) returns this view when its id was never set.
  if (id == wanted) return this;
  for (const std::unique_ptr<View>& child : m_children) {
    if (View* found = child->findById(wanted)) return found;
  }
  return nullptr;
}

bool View::isShown() const {
  for (const View* view = this; view != nullptr; view = view->m_parent) {
    if (!view->style.visible) return false;
  }
  return true;
}

View* View::itemOf() {
  for (View* view = this; view != nullptr; view = view->m_parent) {
    if (view->isItem()) return view;
  }
  return nullptr;
}

void View::sortChildren(const std::function<bool(const View&, const View&)>& before) {
  // Stable, so views that `before` ranks equal keep their current order.
  std::stable_sort(m_children.begin(), m_children.end(),
                   [&before](const std::unique_ptr<View>& a, const std::unique_ptr<View>& b) { return before(*a, *b); });
}

bool View::holds(const View* view) const {
  // Walks up from `view` through its parents; true for this view itself, false for null.
  for (; view != nullptr; view = view->m_parent) {
    if (view == this) return true;
  }
  return false;
}

}  // namespace dui
}  // namespace vp
