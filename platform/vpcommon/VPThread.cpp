/*
 * Wraps one std::thread; the destructor joins it so the work ends before the object does.
 */
#include "vpcommon/VPThread.h"

namespace vp {

VPThread::~VPThread() { Join(); }

bool VPThread::Create(std::function<void()> work) {
  if (m_thread.joinable() || !work) return false;
  m_thread = std::thread(std::move(work));
  return true;
}

void VPThread::Join() {
  // A join from the thread itself is skipped, because std::thread::join throws there.
  if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
}

}  // namespace vp
