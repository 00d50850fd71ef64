#pragma once
// A filter that hands what it reads on to another thread, and keeps what waits there bounded: above
// the bound (64 MiB; lower in tests: WaitSettings) its channel stops reading until that falls below
// half, so that the peer's writes wait in the socket and its own bound on sending refuses it, instead
// of this process's memory growing. What is held is counted by Weight, which charges each message for
// the objects it takes besides its bytes.
//
// Threads: HandedOver on the I/O thread; Hold and Delivered from any thread.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "channel/filter/MessageFilter.h"

class BoundedReadFilter : public MessageFilter {
 public:
  static std::uint64_t Weight(std::size_t data_size) { return data_size + kMessageOverhead; }

  // `weight` more waits elsewhere: a message handed over, or a copy of it.
  void Hold(std::uint64_t weight) { held_.fetch_add(weight); }
  // `weight` held earlier has been delivered, written or dropped.
  void Delivered(std::uint64_t weight);

 protected:
  BoundedReadFilter();
  ~BoundedReadFilter() override = default;

  // I/O thread, after a message was held and handed over: stops reading above the bound.
  void HandedOver();

 private:
  // A message's header, fields and the allocations around it, as a count of bytes.
  static constexpr std::uint64_t kMessageOverhead = 256;

  // I/O thread: reads again once below half the bound.
  void ResumeBelowHalf();

  const std::uint64_t bound_;
  std::atomic<std::uint64_t> held_ { 0 };
  std::atomic<bool> paused_ { false };          // written on the I/O thread only
  std::atomic<bool> resume_posted_ { false };
};
