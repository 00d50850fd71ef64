#pragma once
// A filter that hands what it reads on to another thread, and keeps what waits there bounded: above
// the bound (64 MiB; lower in tests: WaitSettings) its channel stops reading until that falls below
// half, so that the peer's writes wait in the socket and its own bound on sending refuses it, instead
// of this process's memory growing. What is held is counted by WaitSettings::MessageWeight of the
// data, which charges each message for the objects it takes besides its bytes.
//
// Threads: Hold and HandedOver on the I/O thread; Delivered from any thread.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "channel/filter/MessageFilter.h"

class BoundedReadFilter : public MessageFilter {
 public:
  // `weight` held earlier has been delivered to the listeners, routed or dropped.
  void Delivered(std::uint64_t weight);

 protected:
  BoundedReadFilter();
  ~BoundedReadFilter() override = default;

  // `weight` more waits elsewhere: a message about to be handed over.
  void Hold(std::uint64_t weight) { held_.fetch_add(weight); }
  // I/O thread, after a message was held and handed over: stops reading above the bound.
  void HandedOver();

 private:
  // I/O thread: reads again once below half the bound.
  void ResumeBelowHalf();

  const std::uint64_t bound_;
  std::atomic<std::uint64_t> held_ { 0 };
  std::atomic<bool> paused_ { false };          // written on the I/O thread only
  std::atomic<bool> resume_posted_ { false };
};
