/*
 * Keeps a map from the window system's timer id to its callback and repeat flag, guarded by one
 * mutex. vp_timer_start makes a thread timer with OnTimer as its procedure and records it.
 * vp_timer_stop erases the entry and kills the timer. OnTimer looks the id up, drops one-shot
 * entries, then calls.
 */
#include "vpcommon/ui/VPTimer.h"

#include <map>
#include <mutex>

#include "user/MessageQueue.h"

namespace {

struct Timer {
  vp::VPCallback<void()> callback;
  bool repeat;
};

std::mutex g_lock;

std::map<UINT_PTR, Timer>& Timers() {
  static auto* timers = new std::map<UINT_PTR, Timer>();  // never destroyed: timers may fire late at exit
  return *timers;
}

void OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
  vp::VPCallback<void()> callback;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    const auto found = Timers().find(id);
    if (found == Timers().end()) {
      // An id with no entry was stopped while its message was already queued, so it is killed and
      // ignored.
      KillTimer(nullptr, id);
      return;
    }
    // The callback is copied so that it survives the erase below and can run after the lock is
    // released. Because std::mutex does not allow re-locking, a callback that starts or stops a
    // timer while the lock was held would deadlock.
    callback = found->second.callback;
    if (!found->second.repeat) {
      Timers().erase(found);
      KillTimer(nullptr, id);
    }
  }
  // The callback may start and stop timers, this one included.
  callback();
}

}  // namespace

UINT_PTR vp_timer_start(UINT ms, const vp::VPCallback<void()>& callback, bool repeat) {
  if (callback.isEmpty()) return 0;
  std::lock_guard<std::mutex> hold(g_lock);
  const UINT_PTR id = SetTimer(nullptr, 0, ms, &OnTimer);
  if (id != 0) Timers()[id] = Timer {callback, repeat};
  return id;
}

bool vp_timer_stop(UINT_PTR id) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (Timers().erase(id) == 0) return false;
  KillTimer(nullptr, id);
  return true;
}
