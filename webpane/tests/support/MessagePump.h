#pragma once
// A host's message loop for the tests: GetMessageW and DispatchMessageW (pages load and run their
// script inside them) until a condition holds or a generous limit passes.

#include <chrono>
#include <functional>

namespace webpane_testing {

// True when `done` held before `limit` passed.
bool PumpMessagesUntil(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(30));
// Handles what is waiting now, without waiting for more.
void PumpPendingMessages();

}  // namespace webpane_testing
