#include "support/MessagePump.h"

#include "user/MessageQueue.h"

namespace webpane_testing {

namespace {

constexpr UINT kTickMs = 10;

}  // namespace

bool PumpMessagesUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // A thread timer wakes the wait, so that a condition that turns true without a message is seen.
  const UINT_PTR tick = SetTimer(nullptr, 0, kTickMs, nullptr);
  bool held = done();
  while (!held && std::chrono::steady_clock::now() < deadline) {
    MSG message {};
    if (GetMessageW(&message, nullptr, 0, 0) <= 0) break;
    TranslateMessage(&message);
    DispatchMessageW(&message);
    held = done();
  }
  KillTimer(nullptr, tick);
  return held;
}

void PumpPendingMessages() {
  MSG message {};
  for (int round = 0; round < 1000 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++round) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace webpane_testing
