#include "core/KsObject.h"

#include <algorithm>

#include "core/KsWatcherRegistry.h"

KsObject::KsObject(KsObject* parent) {
  setParent(parent);
  KsWatcherRegistry::instance();
}

KsObject::~KsObject() {
  if (KsWatcherRegistry* watchers = KsWatcherRegistry::existing()) watchers->objectDestroyed(this);
  // Each child leaves the vector as it dies, and a child's destructor may delete a sibling: always
  // take whichever child is first now.
  while (!m_children->empty()) {
    KsObject* child = m_children->front();
    delete child;
  }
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
