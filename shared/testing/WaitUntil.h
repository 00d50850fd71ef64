#pragma once
// Waits for a state, never for a fixed time: checks a condition until it holds or the deadline
// passes, as Qt's QTRY_ macros do. In a test program built with the Qt main, Qt's pending events
// run between checks on the application's thread, so that queued signals and timers are served.

#include <chrono>
#include <functional>

namespace ks_testing {

// Generous: a deadline is there to end a test that hangs, not to measure speed.
constexpr std::chrono::seconds kDefaultWait { 20 };

// True as soon as the predicate holds; false when it still does not at the deadline.
bool WaitUntil(const std::function<bool()>& predicate, std::chrono::milliseconds deadline = kDefaultWait);

// The work done between two checks (the Qt main installs one that runs Qt's events); none by default.
void SetWaitPump(std::function<void()> pump);

}  // namespace ks_testing
