/*
 * Tests the port's timers: SetTimer and KillTimer, WM_TIMER delivery through GetMessageW and
 * PeekMessageW, and thread timers whose procedure runs on DispatchMessageW. Window timers use a
 * TestWindow created on the test thread, and thread-timer tests record fired ids in g_fired
 * through RecordTimer. A timer message is expected to come only after posted and quit messages,
 * and a backlog of elapsed intervals is expected to yield one message. The message must also
 * disappear with its timer or its window.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "base/ErrorCodes.h"
#include "base/LastError.h"
#include "kernel/Time.h"
#include "support/TestWindow.h"
#include "testing/WaitUntil.h"
#include "user/MessageQueue.h"

using user_testing::TestWindow;

namespace {

// Holds the ids seen by RecordTimer in dispatch order; the test that reads it clears it first.
std::vector<UINT_PTR> g_fired;
void RecordTimer(HWND, UINT message, UINT_PTR id, DWORD) {
  if (message == WM_TIMER) g_fired.push_back(id);
}
// Pushes a fixed marker value instead of an id, so any call to this procedure would show up in
// g_fired.
void OtherTimer(HWND, UINT, UINT_PTR, DWORD) { g_fired.push_back(0xBAD); }

// Takes messages, dispatching them, until a WM_TIMER arrives; false when none came in time.
bool WaitForTimer(MSG* message) {
  // Each poll drains the queue and dispatches everything up to the first WM_TIMER. That message is
  // left in *message for the caller to check and dispatch.
  return ks_testing::WaitUntil([message] {
    while (PeekMessageW(message, nullptr, 0, 0, PM_REMOVE)) {
      if (message->message == WM_TIMER) return true;
      DispatchMessageW(message);
    }
    return false;
  });
}

}  // namespace

TEST(Timer, WindowTimerWakesGetMessage) {
  TestWindow window;
  // For a window timer, SetTimer returns the caller's own id, here 5.
  ASSERT_EQ(SetTimer(window.handle(), 5, 20, nullptr), 5u);
  const ULONGLONG start = GetTickCount64();
  MSG message {};
  ASSERT_TRUE(GetMessageW(&message, nullptr, 0, 0));  // nothing is posted: only the timer can wake us
  EXPECT_EQ(message.message, WM_TIMER);
  EXPECT_EQ(message.hwnd, window.handle());
  EXPECT_EQ(message.wParam, 5u);
  // The lower bound of 15 rather than 20 leaves room for the coarseness of the tick count.
  EXPECT_GE(GetTickCount64() - start, 15u);
  DispatchMessageW(&message);
  ASSERT_EQ(window.received().size(), 1u);
  EXPECT_EQ(window.received()[0].message, WM_TIMER);
  EXPECT_TRUE(KillTimer(window.handle(), 5));
  // A second kill finds no timer and fails with ERROR_INVALID_PARAMETER.
  EXPECT_FALSE(KillTimer(window.handle(), 5));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Timer, ManyElapsedIntervalsGiveOneMessage) {
  TestWindow window;
  constexpr UINT kInterval = 50;
  SetTimer(window.handle(), 1, kInterval, nullptr);
  Sleep(8 * kInterval);  // eight intervals pass unserved
  const auto before = std::chrono::steady_clock::now();
  MSG message {};
  // Eight elapsed intervals give one WM_TIMER, and the interval starts again from that delivery.
  ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_TIMER);
  // The backlog gave that one message: another comes only once a whole interval has passed since,
  // however slowly this loop runs.
  for (int i = 0; i < 100 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
    if (message.message == WM_TIMER) {
      EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(kInterval));
    }
  }
  KillTimer(window.handle(), 1);
}

TEST(Timer, PostedMessagesAndQuitComeBeforeTimers) {
  TestWindow window;
  // After 30 ms the 10 ms timer is due, yet both posted messages must come out first and the timer
  // message last.
  SetTimer(window.handle(), 1, 10, nullptr);
  Sleep(30);
  PostMessageW(window.handle(), WM_USER + 1, 0, 0);
  PostMessageW(window.handle(), WM_USER + 2, 0, 0);
  MSG message {};
  std::vector<UINT> order;
  for (int i = 0; i < 3 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) order.push_back(message.message);
  EXPECT_EQ(order, (std::vector<UINT> {WM_USER + 1, WM_USER + 2, WM_TIMER}));

  Sleep(30);
  // WM_QUIT also comes before a timer that is due.
  PostQuitMessage(3);
  ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_QUIT);
  ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_TIMER);
  KillTimer(window.handle(), 1);
}

TEST(Timer, KilledTimerSendsNothingMore) {
  TestWindow window;
  SetTimer(window.handle(), 2, 10, nullptr);
  Sleep(30);
  KillTimer(window.handle(), 2);
  MSG message {};
  EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) << "a pending tick goes with its timer";
}

TEST(Timer, DestroyingTheWindowKillsItsTimers) {
  HWND handle = nullptr;
  {
    TestWindow window;
    handle = window.handle();
    SetTimer(handle, 3, 10, nullptr);
  }
  Sleep(30);
  MSG message {};
  // The timer went with its window, so no message is generated. Both calls on the dead handle
  // fail, and SetTimer sets ERROR_INVALID_WINDOW_HANDLE.
  EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_FALSE(KillTimer(handle, 3));
  EXPECT_EQ(SetTimer(handle, 3, 10, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST(Timer, ThreadTimerCallsItsProcedureOnDispatch) {
  g_fired.clear();
  // With no window, the id passed in is ignored and a fresh non-zero id is returned.
  const UINT_PTR id = SetTimer(nullptr, 0, 10, RecordTimer);
  ASSERT_NE(id, 0u);
  MSG message {};
  ASSERT_TRUE(WaitForTimer(&message));
  // A thread timer's message has no window and carries the id in wParam, and dispatching it runs
  // RecordTimer.
  EXPECT_EQ(message.hwnd, nullptr);
  EXPECT_EQ(message.wParam, id);
  DispatchMessageW(&message);
  EXPECT_EQ(g_fired, std::vector<UINT_PTR> {id});

  // A made-up WM_TIMER naming another procedure runs nothing.
  const MSG forged {nullptr, WM_TIMER, id, reinterpret_cast<LPARAM>(&OtherTimer), 0, {}};
  // The forged message names OtherTimer in lParam. That procedure belongs to no timer, so
  // dispatching it must leave g_fired unchanged.
  DispatchMessageW(&forged);
  EXPECT_EQ(g_fired, std::vector<UINT_PTR> {id});
  EXPECT_TRUE(KillTimer(nullptr, id));
  // Dispatching the saved message after KillTimer must not call RecordTimer again.
  DispatchMessageW(&message);
  EXPECT_EQ(g_fired.size(), 1u) << "the timer is gone";

  const UINT_PTR second = SetTimer(nullptr, 0, 10, RecordTimer);
  EXPECT_NE(second, id) << "thread timers get fresh ids";
  KillTimer(nullptr, second);
}

TEST(Timer, ATimerOfAnotherThreadsWindowIsRefused) {
  TestWindow window;
  UINT_PTR result = 1;
  DWORD error = 0;
  std::thread([&] {
    result = SetTimer(window.handle(), 1, 10, nullptr);
    error = GetLastError();
  }).join();
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(error, ERROR_ACCESS_DENIED);
}

TEST(Timer, TestHookMakesSetTimerFailUntilCleared) {
  TestWindow window;
  winport::FailSetTimerForTesting(true);
  SetLastError(0);
  // While the hook is on, window timers and thread timers both fail with ERROR_NOT_ENOUGH_MEMORY.
  // The error is zeroed first, so the check sees what SetTimer set.
  EXPECT_EQ(SetTimer(window.handle(), 7, 10, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(SetTimer(nullptr, 0, 10, &RecordTimer), 0u);
  winport::FailSetTimerForTesting(false);
  EXPECT_FALSE(KillTimer(window.handle(), 7)) << "the failed timer was never made";
  EXPECT_EQ(SetTimer(window.handle(), 7, 10, nullptr), 7u);
  EXPECT_TRUE(KillTimer(window.handle(), 7));
}
