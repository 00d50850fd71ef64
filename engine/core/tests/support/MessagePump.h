#pragma once
// Runs this thread's message loop in tests, within a bounded time.

#include <functional>

#include "base/WinTypes.h"

namespace engine_testing {

// Dispatches messages until done() holds; false when it still does not after timeoutMs.
bool PumpMessagesUntil(const std::function<bool()>& done, DWORD timeoutMs);
// Dispatches messages until the thread has none left to handle (Qt's events run before each
// look): everything posted, sent or put in by the window system before the call has been
// handled. False when new ones kept coming for timeoutMs.
bool PumpMessagesUntilIdle(DWORD timeoutMs);

}  // namespace engine_testing
