#include "support/PagePump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace webcontrol_testing {

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // A short tick wakes the wait, so that a condition that turns true without an event is seen.
  QTimer tick;
  tick.start(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

void PumpPending() {
  for (int round = 0; round < 10; ++round) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace webcontrol_testing
