#include "channel/filter/BoundedReadFilter.h"

#include "channel/WaitSettings.h"
#include "vpbase/BaseThread.h"
#include "vpbase/Bind.h"

BoundedReadFilter::BoundedReadFilter() : bound_(WaitSettings::PauseAboveBytes()) {}

void BoundedReadFilter::HandedOver() {
  if (held_.load() <= bound_ || paused_.load()) return;
  paused_.store(true);
  if (channel()) channel()->PauseReading(true);
  // A delivery that ran the count down before the flag was up asked for no resume.
  ResumeBelowHalf();
}

void BoundedReadFilter::Delivered(std::uint64_t weight) {
  const std::uint64_t left = held_.fetch_sub(weight) - weight;
  if (left >= bound_ / 2 || !paused_.load() || resume_posted_.exchange(true)) return;
  base::BaseThread::PostTask(base::BaseThread::IPC_IO_THREAD, FROM_HERE,
                             base::Bind(&BoundedReadFilter::ResumeBelowHalf, base::scoped_refptr<BoundedReadFilter>(this)));
}

void BoundedReadFilter::ResumeBelowHalf() {
  // Cleared first: a delivery after the check below posts again.
  resume_posted_.store(false);
  if (!paused_.load() || held_.load() >= bound_ / 2) return;
  paused_.store(false);
  if (channel()) channel()->PauseReading(false);
}
