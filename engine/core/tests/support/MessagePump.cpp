#include "support/MessagePump.h"

#include "kernel/Time.h"
#include "user/MessageQueue.h"

namespace engine_testing {

bool PumpMessagesUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  MSG message {};
  while (!done()) {
    if (GetTickCount64() >= end) return false;
    if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      DispatchMessageW(&message);
    } else {
      Sleep(1);
    }
  }
  return true;
}

void PumpMessagesFor(DWORD milliseconds) {
  PumpMessagesUntil([] { return false; }, milliseconds);
}

}  // namespace engine_testing
