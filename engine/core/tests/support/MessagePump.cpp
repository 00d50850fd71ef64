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

void PumpMessagesFor(DWORD milliseconds) {
  PumpMessagesUntil([] { return false; }, milliseconds);
}

}  // namespace engine_testing
