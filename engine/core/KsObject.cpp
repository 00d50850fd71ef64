/*
 * Keeps each object in its parent's children vector: setParent updates both sides together, and
 * the destructor deletes the children, whose own destructors then find no parent to leave.
 */
#include "core/KsObject.h"

#include <algorithm>

KsObject::KsObject(KsObject* parent) { setParent(parent); }

KsObject::~KsObject() {
  // A child's destructor may delete a sibling, which then leaves the vector: look again each time.
  for (;;) {
    const std::vector<KsObject*>& children = m_children.get();
    const auto next = std::find_if(children.begin(), children.end(), [](KsObject* child) { return child != nullptr; });
    if (next == children.end()) break;
    KsObject* child = *next;
    const std::size_t place = static_cast<std::size_t>(next - children.begin());
    // Clearing the child's parent first keeps its setParent(nullptr) from editing this vector
    // during delete.
    child->m_parent = nullptr;
    // Nulling instead of erasing keeps the vector's positions; find_if skips the nulls.
    m_children.edit()[place] = nullptr;
    delete child;
  }
  m_children.edit().clear();
  setParent(nullptr);
}

void KsObject::setParent(KsObject* parent) {
  if (parent == this || parent == m_parent) return;
  if (m_parent != nullptr) {
    std::vector<KsObject*>& siblings = m_parent->m_children.edit();
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  m_parent = parent;
  if (parent != nullptr) parent->m_children.edit().push_back(this);
}
