#pragma once
// One thread that runs one piece of work, joined by Join or by the destructor.

#include <functional>
#include <thread>

namespace vp {

class VPThread {
 public:
  VPThread() = default;
  ~VPThread();
  VPThread(const VPThread&) = delete;
  VPThread& operator=(const VPThread&) = delete;

  // False when a thread made earlier has not been joined yet.
  bool Create(std::function<void()> work);
  void Join();
  bool IsCreated() const { return m_thread.joinable(); }

 private:
  std::thread m_thread;
};

}  // namespace vp
