/*
 * Implements KsTimer on the timer service window: start gets an id from the service and keeps it
 * with the interval, stop hands it back, and -1 in both fields means stopped.
 */
#include "core/KsTimer.h"

#include "core/KsDebug.h"
#include "core/KsTimerServiceWindow.h"

namespace {

KsRttiObject* CreateTimer() { return new KsTimer(); }

}  // namespace

const ClassRecord* KsTimer::staticClassRecord() {
  static const ClassRecord* record =
      new ClassRecord("KsTimer", ksTypeId("TIMR"), &CreateTimer, KsRttiObject::staticClassRecord(), sizeof(KsTimer));
  return record;
}

KsTimer::KsTimer(KsObject* parent) : KsObject(parent) {}

KsTimer::~KsTimer() { stop(); }

const ClassRecord* KsTimer::classRecord() const { return staticClassRecord(); }

void KsTimer::start(int milliseconds) {
  if (isActive() && m_interval == milliseconds) return;
  stop();
  KsTimerServiceWindow* service = KsTimerServiceWindow::instance();
  // A service already destroyed at exit gives null, and the service answers 0 when it cannot make
  // a timer; both leave the timer stopped.
  const int id = service != nullptr ? service->startTimer(this, milliseconds) : 0;
  if (id == 0) {
    KsDebug(0) << "KsTimer::start - the system refused a timer of " << milliseconds << " ms";
    return;
  }
  m_timerId = id;
  m_interval = milliseconds;
}

void KsTimer::stop() {
  if (m_timerId == -1) return;
  // Calling existing() means a stop, even from the destructor, never creates the service.
  if (KsTimerServiceWindow* service = KsTimerServiceWindow::existing()) service->killTimer(m_timerId);
  m_timerId = -1;
  m_interval = -1;
}
