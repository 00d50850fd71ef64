/*
 * Reads the millisecond tick count from the current source. The source's 64-bit function is looked
 * up once per source; without one, the 32-bit count is widened.
 */
#include "animation/KsTickCount.h"

#include "kernel/Time.h"

namespace {

KsTickSource::TickCount64 LookUpSystemTickCount64() { return &GetTickCount64; }

const KsTickSource kSystemSource {&LookUpSystemTickCount64, &GetTickCount};

struct TickState {
  const KsTickSource* source = &kSystemSource;
  bool lookedUp = false;
  KsTickSource::TickCount64 tickCount64 = nullptr;
  std::int64_t wraps = 0;
  DWORD previous = 0;
};

TickState g_state;

}  // namespace

void ksSetTickSource(const KsTickSource* source) {
  g_state = TickState {};
  if (source != nullptr) g_state.source = source;
}

std::int64_t tickCount64() {
  if (!g_state.lookedUp) {
    g_state.tickCount64 = g_state.source->lookUpTickCount64();
    g_state.lookedUp = true;
  }
  if (g_state.tickCount64 != nullptr) return static_cast<std::int64_t>(g_state.tickCount64());
  const DWORD now = g_state.source->tickCount();
  // A fall means the 32-bit count wrapped: 4294967290 followed by 5 gives 5 + 2^32.
  if (now < g_state.previous) ++g_state.wraps;
  g_state.previous = now;
  return static_cast<std::int64_t>(now) + (g_state.wraps << 32);
}
