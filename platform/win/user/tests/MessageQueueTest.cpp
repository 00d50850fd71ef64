/*
 * Tests the per-thread message queue through the Win32 calls: the order of posts, window and range
 * filters, peeking, where WM_QUIT falls, and waiting for posts from other threads with both
 * message waiters. The rest covers sends across threads, including sends that call back, and
 * windows that outlive their thread or are dispatched from the wrong one. TestWindow records each
 * message it receives with the id of the thread that ran it. The expectations take it to answer
 * WM_USER + n with 10 * n.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "base/ErrorCodes.h"
#include "base/LastError.h"
#include "support/TestWindow.h"
#include "testing/WaitUntil.h"
#include "user/MessageQueue.h"
#include "user/QtEventWaiter.h"
#include "user/Window.h"

using user_testing::TestWindow;
using user_testing::ThisThreadId;

namespace {

// As a filter, this handle takes thread messages only, those posted with no window.
const HWND kThreadOnly = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));

// Drains what is queued now, without waiting.
std::vector<UINT> Drain(HWND filter = nullptr, UINT low = 0, UINT high = 0) {
  std::vector<UINT> messages;
  MSG message {};
  // Removes without dispatching. The cap of 1000 ends the loop even if the queue keeps filling.
  for (int i = 0; i < 1000 && PeekMessageW(&message, filter, low, high, PM_REMOVE); ++i) messages.push_back(message.message);
  return messages;
}

}  // namespace

// Five window posts, then one thread post: they come out in posting order, and the thread message
// has a null hwnd and dispatches to nothing (0).
TEST(MessageQueue, PostedMessagesComeOutInOrder) {
  TestWindow window;
  for (UINT i = 0; i < 5; ++i) ASSERT_TRUE(PostMessageW(window.handle(), WM_USER + i, i, 0));
  ASSERT_TRUE(PostMessageW(nullptr, WM_APP, 0, 0));  // a thread message
  MSG message {};
  for (UINT i = 0; i < 5; ++i) {
    ASSERT_TRUE(GetMessageW(&message, nullptr, 0, 0));
    EXPECT_EQ(message.hwnd, window.handle());
    EXPECT_EQ(message.message, WM_USER + i);
    EXPECT_EQ(message.wParam, i);
    DispatchMessageW(&message);
  }
  ASSERT_TRUE(GetMessageW(&message, nullptr, 0, 0));
  EXPECT_EQ(message.hwnd, nullptr);
  EXPECT_EQ(message.message, WM_APP);
  EXPECT_EQ(DispatchMessageW(&message), 0);
  ASSERT_EQ(window.received().size(), 5u);
  EXPECT_EQ(window.received()[4].message, WM_USER + 4);
  EXPECT_EQ(window.received()[4].threadId, ThisThreadId());
}

TEST(MessageQueue, FiltersPickByWindowAndRange) {
  TestWindow a;
  TestWindow b;
  PostMessageW(a.handle(), WM_USER + 1, 0, 0);
  PostMessageW(b.handle(), WM_USER + 2, 0, 0);
  PostMessageW(nullptr, WM_USER + 3, 0, 0);
  PostMessageW(a.handle(), WM_USER + 4, 0, 0);
  // Each filter takes only what matches: b's window, then the thread message alone, then a range
  // over all windows. What is left, a's first post, comes out last.
  EXPECT_EQ(Drain(b.handle()), (std::vector<UINT> {WM_USER + 2}));
  EXPECT_EQ(Drain(kThreadOnly), (std::vector<UINT> {WM_USER + 3}));
  EXPECT_EQ(Drain(nullptr, WM_USER + 4, WM_USER + 10), (std::vector<UINT> {WM_USER + 4}));
  EXPECT_EQ(Drain(), (std::vector<UINT> {WM_USER + 1}));

  MSG message {};
  // A filter naming no window fails with -1 and sets the last error, rather than waiting.
  EXPECT_EQ(GetMessageW(&message, reinterpret_cast<HWND>(0x4242), 0, 0), -1);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST(MessageQueue, PeekWithoutRemoveLeavesTheMessage) {
  MSG message {};
  EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE));
  PostMessageW(nullptr, WM_USER + 7, 0, 0);
  ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE));
  ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_USER + 7);
  EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
}

// The quit is posted between two messages but is held back until no posted message is left.
TEST(MessageQueue, QuitComesOnceThePostedMessagesAreGone) {
  PostMessageW(nullptr, WM_USER + 1, 0, 0);
  PostQuitMessage(7);
  PostMessageW(nullptr, WM_USER + 2, 0, 0);
  MSG message {};
  ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_USER + 2, WM_USER + 2, PM_REMOVE));
  EXPECT_EQ(message.message, WM_USER + 2) << "the range filter still sees posted messages first";
  // A range that matches nothing still reports the pending WM_QUIT. It is only peeked here, so it
  // stays for GetMessageW.
  ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_USER + 9, WM_USER + 9, PM_NOREMOVE));
  EXPECT_EQ(message.message, WM_QUIT) << "WM_QUIT passes any filter";
  EXPECT_EQ(GetMessageW(&message, nullptr, 0, 0), TRUE);
  EXPECT_EQ(message.message, WM_USER + 1);
  // GetMessageW returns FALSE for the quit, with the exit code from PostQuitMessage in wParam.
  EXPECT_EQ(GetMessageW(&message, nullptr, 0, 0), FALSE);
  EXPECT_EQ(message.message, WM_QUIT);
  EXPECT_EQ(message.wParam, 7u);
  EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) << "the quit is taken once";
}

// The same waits, once on the condition variable and once pumping a Qt event dispatcher.
enum class Waiter { Condition, QtDispatcher };

// Runs each wait test twice. The Qt parameter installs a QtEventWaiter before the test, and
// TearDown sets the waiter to nullptr for both parameters.
class WaitingQueue : public testing::TestWithParam<Waiter> {
 protected:
  void SetUp() override {
    if (GetParam() == Waiter::QtDispatcher) winport::SetMessageWaiter(std::make_unique<winport::QtEventWaiter>());
  }
  void TearDown() override { winport::SetMessageWaiter(nullptr); }
};

INSTANTIATE_TEST_SUITE_P(Waiters, WaitingQueue, testing::Values(Waiter::Condition, Waiter::QtDispatcher),
                         [](const testing::TestParamInfo<Waiter>& info) {
                           return info.param == Waiter::Condition ? "ConditionVariable" : "QtDispatcher";
                         });

// GetMessageW blocks with the queue empty until the other thread's delayed post arrives, whichever
// waiter is installed.
TEST_P(WaitingQueue, GetMessageWakesForAPostFromAnotherThread) {
  TestWindow window;
  std::thread poster = user_testing::PostLater(window.handle(), WM_USER + 3, 50);
  MSG message {};
  ASSERT_TRUE(GetMessageW(&message, nullptr, 0, 0));
  EXPECT_EQ(message.message, WM_USER + 3);
  poster.join();
}

// Each thread posts WM_USER + t with a running count in wParam, so the message tells which thread
// posted it and the count whether any of its posts was skipped or reordered.
TEST_P(WaitingQueue, PostsFromFourThreadsAreNeitherLostNorReordered) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 100000;
  TestWindow window;
  std::vector<std::thread> posters;
  std::atomic<int> failedPosts {0};
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([t, &failedPosts, handle = window.handle()] {
      for (int i = 0; i < kPerThread; ++i) {
        if (!PostMessageW(handle, WM_USER + t, static_cast<WPARAM>(i), 0)) ++failedPosts;
      }
    });
  }
  std::vector<WPARAM> next(kThreads, 0);
  int outOfOrder = 0;
  MSG message {};
  // The target is read again on each pass and subtracts failed posts, so the loop ends even when
  // some posts fail.
  for (int received = 0; received < kThreads * kPerThread - failedPosts.load();) {
    ASSERT_TRUE(GetMessageW(&message, nullptr, 0, 0));
    const int thread = static_cast<int>(message.message - WM_USER);
    ASSERT_TRUE(thread >= 0 && thread < kThreads);
    // Only order within one thread counts. Posts from different threads may interleave freely.
    outOfOrder += message.wParam != next[thread];
    next[thread] = message.wParam + 1;
    ++received;
  }
  for (std::thread& poster : posters) poster.join();
  EXPECT_EQ(failedPosts.load(), 0);
  EXPECT_EQ(outOfOrder, 0);
  // Each thread's next expected count must end at kPerThread: none lost. The empty queue
  // afterwards shows none was duplicated.
  EXPECT_EQ(next, std::vector<WPARAM>(kThreads, kPerThread));
  EXPECT_TRUE(Drain().empty());
}

// The sender blocks until the owner runs the procedure for it. GetMessageW runs the sent message
// inside and returns only the post that follows it.
TEST(MessageQueue, SendFromAnotherThreadRunsOnTheOwnerAndReturnsItsResult) {
  TestWindow window;
  LRESULT result = 0;
  std::thread sender([&result, handle = window.handle()] {
    result = SendMessageW(handle, WM_USER + 4, 0, 0);
    PostMessageW(handle, WM_USER + 9, 0, 0);  // tells the owner we are back
  });
  MSG message {};
  ASSERT_TRUE(GetMessageW(&message, nullptr, 0, 0));
  EXPECT_EQ(message.message, WM_USER + 9) << "a sent message is delivered, never returned";
  sender.join();
  EXPECT_EQ(result, 40);
  ASSERT_FALSE(window.received().empty());
  EXPECT_EQ(window.received().front().message, WM_USER + 4);
  EXPECT_EQ(window.received().front().threadId, ThisThreadId());
  EXPECT_EQ(SendMessageW(window.handle(), WM_USER + 2, 0, 0), 20) << "same thread: a direct call";
}

// The main thread sends to its own window, and that handler sends to the worker's window, which
// sends back to the main window. The main thread, blocked in its send, must run the message coming
// back.
TEST(MessageQueue, ThreadsThatSendToEachOtherDoNotDeadlock) {
  TestWindow mine;
  std::atomic<HWND> theirs {nullptr};
  LRESULT nested = 0;
  mine.onUserMessage = [&](UINT message) {
    if (message == WM_USER + 1) nested = SendMessageW(theirs.load(), WM_USER + 5, 0, 0);
  };
  std::thread worker([&theirs, handle = mine.handle()] {
    TestWindow window;
    // While the main thread waits for this send, it must still serve the send coming back.
    window.onUserMessage = [handle](UINT message) {
      if (message == WM_USER + 5) SendMessageW(handle, WM_USER + 6, 0, 0);
      if (message == WM_USER + 7) PostQuitMessage(0);
    };
    theirs = window.handle();
    MSG message {};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  });
  // Waits until the worker has made its window, since the nested send needs its handle.
  ASSERT_TRUE(ks_testing::WaitUntil([&] { return theirs.load() != nullptr; }));
  // A same-thread send answers 10 directly, while the nested cross-thread send gives 50.
  EXPECT_EQ(SendMessageW(mine.handle(), WM_USER + 1, 0, 0), 10);
  EXPECT_EQ(nested, 50);
  ASSERT_EQ(mine.received().size(), 2u);
  EXPECT_EQ(mine.received()[1].message, WM_USER + 6);
  EXPECT_EQ(mine.received()[1].threadId, ThisThreadId());
  // WM_USER + 7 makes the worker post its quit, ending its loop, so join can return.
  EXPECT_EQ(SendMessageW(theirs.load(), WM_USER + 7, 0, 0), 70);
  worker.join();
}

TEST(MessageQueue, AWindowWhoseThreadEndedTakesNoMessages) {
  HWND orphan = nullptr;
  std::thread([&orphan] {
    static TestWindow* leaked = nullptr;  // the window outlives its thread, as a leaked one would
    leaked = new TestWindow();
    orphan = leaked->handle();
  }).join();
  // Its thread is gone, so posting fails and a send returns 0 without running anything.
  EXPECT_FALSE(PostMessageW(orphan, WM_USER, 0, 0));
  EXPECT_EQ(SendMessageW(orphan, WM_USER + 3, 0, 0), 0) << "no thread is left to run it";
}

// Dispatching from another thread returns 0 and runs nothing. On the owning thread, the same
// message answers 10.
TEST(MessageQueue, DispatchRunsOnlyWindowsOfTheCallingThread) {
  TestWindow window;
  const MSG message {window.handle(), WM_USER + 1, 0, 0, 0, {}};
  LRESULT result = -1;
  std::thread([&] { result = DispatchMessageW(&message); }).join();
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(window.received().empty());
  EXPECT_EQ(DispatchMessageW(&message), 10);
}
