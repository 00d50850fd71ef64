#pragma once
// Runs the calling thread's Qt events (pages load and run their script only then) until a
// condition holds or a generous limit passes.

#include <chrono>
#include <functional>

namespace webcontrol_testing {

// True when `done` held before `limit` passed.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30));
// Runs what is due now and what it posts, without waiting for anything new.
void PumpPending();

}  // namespace webcontrol_testing
