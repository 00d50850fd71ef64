#include "user/QtEventWaiter.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>

namespace winport {

namespace {

constexpr std::chrono::milliseconds kPumpInterval {10};

}  // namespace

QtEventWaiter::QtEventWaiter()
    : m_dispatcher(QAbstractEventDispatcher::instance()), m_timerTarget(std::make_unique<QObject>()) {}

QtEventWaiter::~QtEventWaiter() = default;

void QtEventWaiter::wait(std::unique_lock<std::mutex>& lock, Deadline deadline) {
  int timer = 0;
  if (deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    // WaitForMoreEvents has no time-out of its own; a timer event ends the wait at the deadline.
    timer = m_dispatcher->registerTimer(static_cast<int>(left.count()), Qt::PreciseTimer, m_timerTarget.get());
  }
  // Qt's handlers may post to this very queue: the lock is free while they run.
  lock.unlock();
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  m_lastPump = std::chrono::steady_clock::now();
  if (timer != 0) m_dispatcher->unregisterTimer(timer);
  lock.lock();
}

void QtEventWaiter::pumpPending(bool always) {
  const auto now = std::chrono::steady_clock::now();
  if (!always && now - m_lastPump < kPumpInterval) return;
  m_lastPump = now;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtEventWaiter::wake() { m_dispatcher->wakeUp(); }

}  // namespace winport
