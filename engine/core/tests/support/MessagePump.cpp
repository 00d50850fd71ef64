/*
 * Runs this thread's message loop inside ks_testing::WaitUntil, which returns whether its check
 * became true within the timeout. Each check drains queued messages with PeekMessageW and
 * DispatchMessageW.
 */
#include "support/MessagePump.h"

#include <chrono>

#include "testing/WaitUntil.h"
#include "user/MessageQueue.h"

namespace engine_testing {

bool PumpMessagesUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  return ks_testing::WaitUntil(
      [&] {
        MSG message {};
        while (!done() && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        return done();
      },
      std::chrono::milliseconds(timeoutMs));
}

bool PumpMessagesUntilIdle(DWORD timeoutMs) {
  return ks_testing::WaitUntil(
      [] {
        // Bounded, so that a window that keeps posting still meets the deadline.
        for (int handled = 0; handled < 1000; ++handled) {
          MSG message {};
          // An empty queue is the idle state.
          if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) return true;
          DispatchMessageW(&message);
        }
        // A thousand dispatches without emptying the queue count as not idle yet, and WaitUntil
        // checks again.
        return false;
      },
      std::chrono::milliseconds(timeoutMs));
}

}  // namespace engine_testing
