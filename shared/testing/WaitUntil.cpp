/*
 * Polls a predicate every 2 ms until it holds or the deadline passes, running between checks the
 * pump that SetWaitPump keeps for the whole program.
 */
#include "testing/WaitUntil.h"

#include <thread>
#include <utility>

namespace ks_testing {

namespace {

constexpr std::chrono::milliseconds kCheckInterval { 2 };

std::function<void()>& Pump() {
  static std::function<void()> pump;
  return pump;
}

}  // namespace

bool WaitUntil(const std::function<bool()>& predicate, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    if (predicate()) return true;
    // Checked after the predicate, so a zero deadline still tests the predicate once.
    if (std::chrono::steady_clock::now() >= end) return false;
    if (Pump()) Pump()();
    std::this_thread::sleep_for(kCheckInterval);
  }
}

void SetWaitPump(std::function<void()> pump) { Pump() = std::move(pump); }

}  // namespace ks_testing
