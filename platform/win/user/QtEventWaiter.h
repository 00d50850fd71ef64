#pragma once
// A message waiter for a thread that runs a Qt event dispatcher (the GUI thread): while GetMessageW
// waits, Qt's events are processed, so Qt timers, socket notifiers and window events keep flowing.
// A poster wakes the dispatcher; a wait with a deadline arms a one-shot Qt timer. Before a message is
// looked for, pending Qt events run: always for PeekMessageW, for GetMessageW when Qt last ran
// 10 ms ago or more, so that a queue that never runs dry cannot starve Qt.

#include <chrono>
#include <memory>

#include "user/MessageWaiter.h"

class QAbstractEventDispatcher;
class QObject;

namespace winport {

class QtEventWaiter : public MessageWaiter {
 public:
  // On the thread whose dispatcher it pumps; that thread must have one (a QCoreApplication's).
  QtEventWaiter();
  ~QtEventWaiter() override;

  void wait(std::unique_lock<std::mutex>& lock, Deadline deadline) override;
  void wake() override;
  void pumpPending(bool always) override;

 private:
  QAbstractEventDispatcher* m_dispatcher;
  std::unique_ptr<QObject> m_timerTarget;
  std::chrono::steady_clock::time_point m_lastPump;
};

}  // namespace winport
