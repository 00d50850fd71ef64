#pragma once
// The engine's ownership base: an object has a parent, a name and children, and deleting it deletes
// its children. Lives on the user-interface thread.

#include <vector>

#include "core/KsSharedHolder.h"
#include "core/KsString.h"

class KsObject {
 public:
  explicit KsObject(KsObject* parent = nullptr);
  KsObject(const KsObject&) = delete;
  KsObject& operator=(const KsObject&) = delete;
  // Deletes the children first to last, then leaves the parent.
  virtual ~KsObject();

  // Nothing when parent is this object or already the parent.
  void setParent(KsObject* parent);
  KsObject* parent() const { return m_parent; }
  const KsString& objectName() const { return m_objectName; }
  void setObjectName(const KsString& name) { m_objectName = name; }
  const std::vector<KsObject*>& children() const { return m_children.get(); }

 private:
  KsObject* m_parent = nullptr;
  KsString m_objectName;
  KsSharedHolder<std::vector<KsObject*>> m_children;  // owned; an emptied place is null
};
