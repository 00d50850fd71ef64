/*
 * Counts, for the whole process, the bytes that sends have reserved but not yet written, and
 * refuses any reservation that would go past the bound.
 */
#include "framework/SendBudget.h"

#include <atomic>

#include "channel/WaitSettings.h"

namespace SendBudget {
namespace {

std::atomic<std::uint64_t> g_unwritten { 0 };
std::atomic<std::uint64_t> g_bound { WaitSettings::MaxUnwrittenBytes() };

struct Share {
  explicit Share(std::uint64_t bytes) : bytes(bytes) {}
  ~Share() { g_unwritten.fetch_sub(bytes); }
  const std::uint64_t bytes;
};

}  // namespace

std::uint64_t MaxUnwrittenBytes() { return g_bound.load(std::memory_order_relaxed); }

void ReadBound() { g_bound.store(WaitSettings::MaxUnwrittenBytes(), std::memory_order_relaxed); }

std::shared_ptr<const void> Take(std::uint64_t bytes) {
  // Added first and undone on refusal, so two racing takes cannot both pass; with a bound of 100
  // and 90 unwritten, taking 20 reaches 110 and is refused.
  if (g_unwritten.fetch_add(bytes) + bytes > MaxUnwrittenBytes()) {
    g_unwritten.fetch_sub(bytes);
    return nullptr;
  }
  // The share gives its bytes back when its last holder lets go of it.
  return std::make_shared<const Share>(bytes);
}

std::uint64_t Unwritten() { return g_unwritten.load(); }

}  // namespace SendBudget
