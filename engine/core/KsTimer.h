#pragma once
// A periodic engine timer: while running it owns a Win32 timer id on the hidden timer service
// window and emits timeout at every tick. Started, stopped and ticking on the user-interface thread,
// which runs the message loop.

#include "core/KsObject.h"
#include "core/KsRttiObject.h"
#include "core/KsSignal.h"
#include "core/KsTrackable.h"

class KsTimer : public KsObject, public KsRttiObject, public KsTrackable {
 public:
  static const ClassRecord* staticClassRecord();

  explicit KsTimer(KsObject* parent = nullptr);
  ~KsTimer() override;
  const ClassRecord* classRecord() const override;

  // Nothing when running with the same interval; restarts with another. A timer the window system
  // refuses stays stopped (and says so on the debug stream).
  void start(int milliseconds);
  void stop();
  bool isActive() const { return m_timerId != -1; }
  int timerId() const { return m_timerId; }
  int interval() const { return m_interval; }

  KsSignal<> timeout;

 private:
  int m_timerId = -1;
  int m_interval = -1;
};
