#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <thread>
#include <vector>

#include "kernel/Time.h"
#include "support/TestWindow.h"
#include "user/MessageQueue.h"
#include "user/QtEventWaiter.h"

using user_testing::TestWindow;

namespace {

class QtEventWaiterTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "winport_user_tests";
    static char* argv[] = {name, nullptr};
    s_application = new QCoreApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    delete s_application;
    s_application = nullptr;
  }
  void SetUp() override { winport::SetMessageWaiter(std::make_unique<winport::QtEventWaiter>()); }
  void TearDown() override { winport::SetMessageWaiter(nullptr); }

  static QCoreApplication* s_application;
};

QCoreApplication* QtEventWaiterTest::s_application = nullptr;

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

TEST_F(QtEventWaiterTest, APostFromAnotherThreadWakesTheDispatcher) {
  TestWindow window;
  std::thread poster([handle = window.handle()] {
    Sleep(50);
    PostMessageW(handle, WM_USER + 2, 0, 0);
  });
  MSG message {};
  ASSERT_TRUE(GetMessageW(&message, nullptr, 0, 0));
  EXPECT_EQ(message.message, WM_USER + 2);
  poster.join();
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

TEST_F(QtEventWaiterTest, PostsFromFourThreadsAreNotLost) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 100000;
  TestWindow window;
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([t, handle = window.handle()] {
      for (int i = 0; i < kPerThread; ++i) PostMessageW(handle, WM_USER + t, static_cast<WPARAM>(i), 0);
    });
  }
  std::vector<int> counts(kThreads, 0);
  MSG message {};
  for (int received = 0; received < kThreads * kPerThread; ++received) {
    ASSERT_TRUE(GetMessageW(&message, nullptr, 0, 0));
    ++counts[message.message - WM_USER];
  }
  for (std::thread& poster : posters) poster.join();
  EXPECT_EQ(counts, std::vector<int>(kThreads, kPerThread));
}
