#include "framework/SendBudget.h"

#include <atomic>

namespace SendBudget {
namespace {

std::atomic<std::uint64_t> g_unwritten { 0 };

struct Share {
  explicit Share(std::uint64_t bytes) : bytes(bytes) {}
  ~Share() { g_unwritten.fetch_sub(bytes); }
  const std::uint64_t bytes;
};

}  // namespace

std::shared_ptr<const void> Take(std::uint64_t bytes) {
  if (g_unwritten.fetch_add(bytes) + bytes > kMaxUnwrittenBytes) {
    g_unwritten.fetch_sub(bytes);
    return nullptr;
  }
  return std::make_shared<const Share>(bytes);
}

std::uint64_t Unwritten() { return g_unwritten.load(); }

}  // namespace SendBudget
