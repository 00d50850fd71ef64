/*
 * Tests of the reference-counted list of items keyed by id. Add refuses an id that equals one
 * already held when case is ignored. A walk runs Begin, then Next until it returns null, then End,
 * and each open walk raises depth by one. Clear empties slots at once but frees the items only
 * when the last open walk ends. The fixture counts frees through destroyed_. The final test uses
 * the owning variant, which deletes raw pointers itself.
 */
#include <string>

#include <gtest/gtest.h>

#include "modhost/LockedRefList.h"

namespace {

struct Item : base::RefCountedThreadSafe<Item> {
  // destroyed must outlive the item, because the destructor increments it; that count is how each
  // test observes when the list really lets an item go.
  Item(std::string identifier, int* destroyed) : identifier(std::move(identifier)), destroyed(destroyed) {}
  const std::string& id() const { return identifier; }

  std::string identifier;
  int* destroyed;

 private:
  friend struct base::DefaultRefCountedThreadSafeTraits<Item>;
  // The destructor is private, and the traits are friends, so an Item is deleted only when its
  // last reference is released.
  ~Item() { ++*destroyed; }
};

using List = modhost::LockedRefList<Item, modhost::CountedListItem<Item>>;

class LockedRefListTest : public ::testing::Test {
 protected:
  base::scoped_refptr<Item> Make(const char* id) { return base::MakeRefCounted<Item>(id, &destroyed_); }

  // Every walk must be closed with End. Otherwise depth stays above zero and cleared items are
  // never freed.
  std::vector<std::string> Walk() {
    std::vector<std::string> ids;
    List::Iterator walk = list_->Begin();
    while (Item* item = list_->Next(walk)) ids.push_back(item->id());
    list_->End(walk);
    return ids;
  }

  int destroyed_ = 0;
  base::scoped_refptr<List> list_ = base::MakeRefCounted<List>();
};

}  // namespace

TEST_F(LockedRefListTest, RefusesAnIdThatDiffersOnlyInCase) {
  EXPECT_TRUE(list_->Add(Make("Plugin-A").get()));
  auto duplicate = Make("plugin-a");
  EXPECT_FALSE(list_->Add(duplicate.get()));
  EXPECT_EQ(Walk(), std::vector<std::string>({"Plugin-A"}));
  // A refused Add takes no reference, so the caller's pointer is the only one left.
  EXPECT_TRUE(duplicate->HasOneRef());  // left to the caller
}

TEST_F(LockedRefListTest, ClearDuringAWalkEmptiesSlotsAndFreesTheItemsWhenTheWalkEnds) {
  list_->Add(Make("a").get());
  list_->Add(Make("b").get());
  list_->Add(Make("c").get());
  List::Iterator walk = list_->Begin();
  Item* first = list_->Next(walk);
  ASSERT_NE(first, nullptr);
  list_->Clear();
  // first is still readable because Clear postpones freeing while a walk holds the list.
  EXPECT_EQ(first->id(), "a");  // still valid until the walk ends
  EXPECT_EQ(destroyed_, 0);
  EXPECT_EQ(list_->Next(walk), nullptr);
  list_->End(walk);
  EXPECT_EQ(destroyed_, 3);
  EXPECT_EQ(list_->size(), 0u);
  EXPECT_TRUE(Walk().empty());
  // Once End has compacted the list, the cleared id no longer counts as a duplicate.
  EXPECT_TRUE(list_->Add(Make("a").get()));  // the cleared id is free again
}

TEST_F(LockedRefListTest, AWalkSeesItemsAddedDuringIt) {
  list_->Add(Make("a").get());
  std::vector<std::string> ids;
  List::Iterator walk = list_->Begin();
  while (Item* item = list_->Next(walk)) {
    ids.push_back(item->id());
    // The item added on the first step is appended, and the same walk reaches it on its next step.
    if (ids.size() == 1) list_->Add(Make("b").get());
  }
  list_->End(walk);
  EXPECT_EQ(ids, std::vector<std::string>({"a", "b"}));
}

TEST_F(LockedRefListTest, NestedWalksCompactOnlyWhenTheLastEnds) {
  list_->Add(Make("a").get());
  List::Iterator outer = list_->Begin();
  List::Iterator inner = list_->Begin();
  EXPECT_EQ(list_->depth(), 2);
  list_->Clear();
  // Ending the inner walk leaves depth at 1, so nothing cleared is freed yet.
  list_->End(inner);
  EXPECT_EQ(destroyed_, 0);
  list_->End(outer);
  EXPECT_EQ(destroyed_, 1);
  EXPECT_EQ(list_->depth(), 0);
}

TEST_F(LockedRefListTest, EmptyListWalksEndAtOnceAndLeaveNoDepth) {
  List::Iterator walk = list_->Begin();
  EXPECT_EQ(list_->Next(walk), nullptr);
  list_->End(walk);
  EXPECT_EQ(list_->depth(), 0);
}

TEST_F(LockedRefListTest, AnIteratorOfADestroyedListReadsNothing) {
  list_->Add(Make("a").get());
  List::Iterator walk = list_->Begin();
  // Dropping the list's last reference frees its items even with a walk open, and the iterator's
  // handle then reads null.
  list_ = nullptr;  // the last reference goes while the walk is open
  EXPECT_EQ(destroyed_, 1);
  EXPECT_EQ(walk.list.get(), nullptr);
}

TEST(LockedRefListOwned, FreesOwnedItemsOnClearAndDestruction) {
  struct Owned {
    explicit Owned(int* count) : count(count) {}
    ~Owned() { ++*count; }
    const std::string& id() const { return name; }
    int* count;
    std::string name = "x";
  };
  int freed = 0;
  auto list = base::MakeRefCounted<modhost::LockedRefList<Owned, modhost::OwnedListItem<Owned>>>();
  // The owning variant takes raw pointers from new, so no reference counting is involved.
  list->Add(new Owned(&freed));
  list->Clear();
  EXPECT_EQ(freed, 1);
  list->Add(new Owned(&freed));
  list = nullptr;
  EXPECT_EQ(freed, 2);
}
