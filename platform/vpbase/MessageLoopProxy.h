#pragma once
// A counted handle to a thread's message loop that may outlive the loop: posting to a loop that has
// gone fails (returns false) and frees the task.

#include <atomic>
#include <cstdint>
#include <shared_mutex>

#include "vpbase/Callback.h"
#include "vpbase/Location.h"
#include "vpbase/RefCountedThreadSafe.h"

namespace base {

class MessageLoop;

class MessageLoopProxy : public RefCountedThreadSafe<MessageLoopProxy> {
 public:
  static scoped_refptr<MessageLoopProxy> current();

  bool PostTask(const Location& from_here, Closure task);
  bool PostDelayedTask(const Location& from_here, Closure task, std::int64_t delay_ms);
  bool BelongsToCurrentThread();

  template <typename T>
  bool DeleteSoon(const Location& from_here, const T* object) {
    return DeleteSoonInternal(from_here, [](const void* p) { delete static_cast<const T*>(p); }, object);
  }
  bool DeleteSoonInternal(const Location& from_here, void (*deleter)(const void*), const void* object);

 private:
  friend class MessageLoop;
  friend struct DefaultRefCountedThreadSafeTraits<MessageLoopProxy>;

  explicit MessageLoopProxy(MessageLoop* target) : target_(target) {}
  ~MessageLoopProxy() = default;
  void WillDestroyCurrentMessageLoop();

  // Posts share the lock, so that a post never waits for another's wake-up of the loop; the loop's
  // end takes it alone.
  std::shared_mutex lock_;
  std::atomic<MessageLoop*> target_;  // changed under lock_; null once the loop is gone
};

}  // namespace base
