/*
 * Checks KsObject ownership: deleting a parent deletes its children in order, a child deleted
 * first leaves its parent, and setParent ignores both itself and an unchanged parent.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/KsObject.h"

namespace {

std::vector<int> g_deleted;

class Tracked : public KsObject {
 public:
  Tracked(int id, KsObject* parent) : KsObject(parent), m_id(id) {}
  ~Tracked() override { g_deleted.push_back(m_id); }

 private:
  int m_id;
};

}  // namespace

TEST(KsObject, DeletingAParentDeletesItsChildrenFirstToLast) {
  g_deleted.clear();
  auto* parent = new Tracked(0, nullptr);
  new Tracked(1, parent);
  auto* second = new Tracked(2, parent);
  new Tracked(3, parent);
  new Tracked(21, second);
  // Trace: 0 logs first, then children 1 and 2; 2's own child 21 goes before the next sibling, 3.
  delete parent;
  // Each object's own destructor body runs before the base part deletes its children, in order.
  EXPECT_EQ(g_deleted, (std::vector<int> {0, 1, 2, 21, 3}));
}

TEST(KsObject, AChildDeletedEarlierLeavesItsParent) {
  g_deleted.clear();
  auto* parent = new Tracked(0, nullptr);
  auto* early = new Tracked(1, parent);
  new Tracked(2, parent);
  // Deleting the child removes it from the parent's list.
  delete early;
  EXPECT_EQ(parent->children().size(), 1u);
  delete parent;
  EXPECT_EQ(g_deleted, (std::vector<int> {1, 0, 2})) << "the early child is not deleted twice";
}

TEST(KsObject, SetParentToItselfOrTheSameParentChangesNothing) {
  KsObject parent;
  KsObject other;
  auto* child = new KsObject(&parent);
  child->setParent(child);
  EXPECT_EQ(child->parent(), &parent);
  child->setParent(&parent);
  EXPECT_EQ(parent.children().size(), 1u);
  // The move takes the child out of the old list; other now owns it.
  child->setParent(&other);
  EXPECT_TRUE(parent.children().empty());
  EXPECT_EQ(other.children(), std::vector<KsObject*> {child});
  child->setObjectName(KsString(u"child"));
  EXPECT_EQ(child->objectName(), KsString(u"child"));
}
