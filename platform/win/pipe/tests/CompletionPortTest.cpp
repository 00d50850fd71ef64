/*
 * Tests the completion port alone, without pipes. Posted packets must come back first-in first-out
 * with their byte count, key and OVERLAPPED pointer. An empty port must time out with WAIT_TIMEOUT
 * and a null OVERLAPPED, and a post from another thread must wake an INFINITE wait. A closed or
 * made-up handle must be refused.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/ErrorCodes.h"
#include "base/HandleTable.h"
#include "base/LastError.h"
#include "pipe/PipeApi.h"

namespace {

TEST(CompletionPortTest, PostedPacketsComeBackInOrder) {
  HANDLE port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1);
  ASSERT_NE(port, nullptr);
  OVERLAPPED first {}, second {};
  ASSERT_TRUE(PostQueuedCompletionStatus(port, 11, 1, &first));
  ASSERT_TRUE(PostQueuedCompletionStatus(port, 22, 2, &second));
  DWORD bytes = 0;
  ULONG_PTR key = 0;
  OVERLAPPED* overlapped = nullptr;
  // A timeout of 0 polls without waiting; both packets are already queued.
  ASSERT_TRUE(GetQueuedCompletionStatus(port, &bytes, &key, &overlapped, 0));
  EXPECT_EQ(bytes, 11u);
  EXPECT_EQ(key, 1u);
  EXPECT_EQ(overlapped, &first);
  ASSERT_TRUE(GetQueuedCompletionStatus(port, &bytes, &key, &overlapped, 0));
  EXPECT_EQ(overlapped, &second);
  EXPECT_TRUE(CloseHandle(port));
}

TEST(CompletionPortTest, EmptyPortTimesOutWithWaitTimeout) {
  HANDLE port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1);
  DWORD bytes;
  ULONG_PTR key;
  // A non-null starting value lets the test see that a timeout writes null into it.
  OVERLAPPED* overlapped = reinterpret_cast<OVERLAPPED*>(1);
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(GetQueuedCompletionStatus(port, &bytes, &key, &overlapped, 50));
  EXPECT_EQ(GetLastError(), WAIT_TIMEOUT);
  EXPECT_EQ(overlapped, nullptr);
  // The call must have waited at least the full 50 ms before giving up.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
  CloseHandle(port);
}

TEST(CompletionPortTest, PostFromAnotherThreadWakesAWaiter) {
  HANDLE port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1);
  std::thread poster([port] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // A packet with a null OVERLAPPED is still a completion, so the waiter gets TRUE with key 9.
    PostQueuedCompletionStatus(port, 5, 9, nullptr);
  });
  DWORD bytes = 0;
  ULONG_PTR key = 0;
  OVERLAPPED* overlapped;
  EXPECT_TRUE(GetQueuedCompletionStatus(port, &bytes, &key, &overlapped, INFINITE));
  EXPECT_EQ(key, 9u);
  poster.join();
  CloseHandle(port);
}

TEST(CompletionPortTest, ClosedOrForgedHandlesAreRefused) {
  HANDLE port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1);
  ASSERT_TRUE(CloseHandle(port));
  // A second close of the same value fails with ERROR_INVALID_HANDLE, showing the first close
  // retired it.
  EXPECT_FALSE(CloseHandle(port));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(PostQueuedCompletionStatus(port, 0, 0, nullptr));
  // A value the handle table never handed out is refused too.
  EXPECT_FALSE(PostQueuedCompletionStatus(reinterpret_cast<HANDLE>(0x1234), 0, 0, nullptr));
}

}  // namespace
