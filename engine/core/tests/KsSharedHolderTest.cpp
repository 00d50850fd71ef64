/*
 * Checks that KsSharedHolder copies share one block, counted by refCount, until edit() on one of
 * them gives it its own, and that assigning a holder to itself keeps the count.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/KsSharedHolder.h"

TEST(KsSharedHolder, CopiesShareUntilOneWrites) {
  KsSharedHolder<std::vector<int>> a;
  a.edit().push_back(1);
  KsSharedHolder<std::vector<int>> b = a;
  EXPECT_EQ(a.refCount(), 2);
  EXPECT_EQ(&a.get(), &b.get()) << "reading does not copy";
  b.edit().push_back(2);
  EXPECT_EQ(a.get(), std::vector<int> {1});
  EXPECT_EQ(b.get(), (std::vector<int> {1, 2}));
  EXPECT_EQ(a.refCount(), 1);
  EXPECT_EQ(b.refCount(), 1);

  a = b;
  EXPECT_EQ(b.refCount(), 2);
  a = a;
  EXPECT_EQ(a.refCount(), 2) << "self-assignment keeps the block";
  EXPECT_EQ(a->size(), 2u);
}
