#include <gtest/gtest.h>

#include <QTimer>

#include "kernel/Time.h"
#include "support/TestWindow.h"
#include "user/MessageQueue.h"
#include "user/QtEventWaiter.h"

using user_testing::TestWindow;

namespace {

class QtEventWaiterTest : public testing::Test {
 protected:
  void SetUp() override { winport::SetMessageWaiter(std::make_unique<winport::QtEventWaiter>()); }
  void TearDown() override { winport::SetMessageWaiter(nullptr); }
};

}  // namespace

TEST_F(QtEventWaiterTest, QtEventsRunWhileGetMessageWaits) {
  TestWindow window;
  bool ran = false;
  // Only the Qt timer can produce the message: GetMessageW must pump Qt to see it.
  QTimer::singleShot(30, [&ran, handle = window.handle()] {
    ran = true;
    PostMessageW(handle, WM_USER + 1, 0, 0);
  });
  MSG message {};
  ASSERT_TRUE(GetMessageW(&message, nullptr, 0, 0));
  EXPECT_TRUE(ran);
  EXPECT_EQ(message.message, WM_USER + 1);
}

TEST_F(QtEventWaiterTest, TimersEndTheWaitAtTheirDeadline) {
  TestWindow window;
  SetTimer(window.handle(), 4, 25, nullptr);
  const ULONGLONG start = GetTickCount64();
  MSG message {};
  ASSERT_TRUE(GetMessageW(&message, nullptr, 0, 0));
  EXPECT_EQ(message.message, WM_TIMER);
  EXPECT_GE(GetTickCount64() - start, 20u);
  KillTimer(window.handle(), 4);
}

TEST_F(QtEventWaiterTest, PeekMessageRunsPendingQtEventsFirst) {
  bool ran = false;
  QTimer::singleShot(0, [&ran] { ran = true; });
  MSG message {};
  EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_TRUE(ran);
}

TEST_F(QtEventWaiterTest, AQueueThatNeverRunsDryStillLetsQtRun) {
  TestWindow window;
  MSG message {};
  PostMessageW(window.handle(), WM_USER, 0, 0);
  ASSERT_TRUE(GetMessageW(&message, nullptr, 0, 0));  // Qt has just had its turn
  bool ran = false;
  QTimer::singleShot(0, [&ran] { ran = true; });
  // Every message brings the next: GetMessageW never has to wait, and must still give Qt its turn.
  PostMessageW(window.handle(), WM_USER, 0, 0);
  const ULONGLONG deadline = GetTickCount64() + 5000;
  while (!ran && GetTickCount64() < deadline && GetMessageW(&message, nullptr, 0, 0)) {
    PostMessageW(window.handle(), WM_USER, 0, 0);
  }
  EXPECT_TRUE(ran);
  // The last post is still queued: take it, so that the next test finds the queue as this one did.
  EXPECT_TRUE(PeekMessageW(&message, window.handle(), WM_USER, WM_USER, PM_REMOVE));
  EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
}
