/*
 * Tests when scoped owners close what they hold: once when they leave scope, reset to another
 * value or are assigned over, and never after release or a move out. CountingClose replaces the
 * close function, so closes of plain integer handles can be counted.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/ScopedFd.h"
#include "base/ScopedHandle.h"

namespace {

// A descriptor counts as closed only when fcntl fails with EBADF; any other failure still reads as
// open.
bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

int g_closed = 0;
BOOL CountingClose(HANDLE) {
  ++g_closed;
  return TRUE;
}
using CountedHandle = winport::BasicScopedHandle<CountingClose>;
HANDLE Fake(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

TEST(ScopedFd, ClosesOnceWhenItGoesOrTakesAnother) {
  int first = -1;
  int second = -1;
  {
    winport::ScopedFd owner(open("/dev/null", O_RDONLY | O_CLOEXEC));
    first = owner.get();
    ASSERT_TRUE(owner);
    owner.reset(open("/dev/null", O_RDONLY | O_CLOEXEC));
    second = owner.get();
    EXPECT_FALSE(IsOpen(first));
    EXPECT_TRUE(IsOpen(second));
    winport::ScopedFd moved(std::move(owner));
    EXPECT_FALSE(owner);
    EXPECT_EQ(moved.get(), second);
  }
  EXPECT_FALSE(IsOpen(second));
}

TEST(ScopedFd, ReleasedDescriptorStaysOpen) {
  int fd = -1;
  {
    winport::ScopedFd owner(open("/dev/null", O_RDONLY | O_CLOEXEC));
    fd = owner.release();
    EXPECT_FALSE(owner.valid());
  }
  EXPECT_TRUE(IsOpen(fd));
  close(fd);
}

TEST(ScopedHandle, ClosesEachHandleOnceAndNeverTheNoHandleValues) {
  g_closed = 0;
  {
    CountedHandle none;
    CountedHandle invalid(INVALID_HANDLE_VALUE);
    EXPECT_FALSE(invalid);
    CountedHandle owner(Fake(10));
    owner.reset(Fake(10));  // the same handle again: nothing is closed
    EXPECT_EQ(g_closed, 0);
    owner.reset(Fake(11));
    EXPECT_EQ(g_closed, 1);
    CountedHandle moved(std::move(owner));
    moved = CountedHandle(Fake(12));
    EXPECT_EQ(g_closed, 2);
    EXPECT_EQ(CountedHandle(Fake(13)).release(), Fake(13));
  }
  // Three closes: 10 by the reset to 11, 11 by the assignment of 12, and 12 when moved leaves
  // scope. The empty, invalid, moved-from and released owners close nothing.
  EXPECT_EQ(g_closed, 3);
}

}  // namespace
