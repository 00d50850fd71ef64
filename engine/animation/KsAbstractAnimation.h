#pragma once
// The timing half of every animation: state, duration, loops, direction and current time. A total
// time becomes a time within the current loop, which subclasses turn into values. Running animations
// are advanced by the shared AnimationTimer. An animation may be attached to a graphics item, which
// stops and detaches it when the item is destroyed. Lives on the user-interface thread.

#include "core/KsObject.h"
#include "core/KsRttiObject.h"

class KsGraphicsItem;

class KsAbstractAnimation : public KsObject, public KsRttiObject {
 public:
  enum State { Stopped = 0, Paused = 1, Running = 2 };
  enum Direction { Forward = 0, Backward = 1 };
  // start(): a fire-and-forget animation deletes itself (later) once it stops.
  enum DeletionPolicy { KeepWhenStopped = 0, DeleteWhenStopped = 1 };

  static const ClassRecord* staticClassRecord();

  explicit KsAbstractAnimation(KsObject* parent = nullptr);
  // Detaches from the target item and unregisters a running animation.
  ~KsAbstractAnimation() override;
  const ClassRecord* classRecord() const override;

  State state() const { return m_state; }
  Direction direction() const { return m_direction; }
  void setDirection(Direction direction);
  int duration() const { return m_duration; }
  void setDuration(int milliseconds) { m_duration = milliseconds; }
  // -1 loops for good; 0 never starts.
  int loopCount() const { return m_loopCount; }
  void setLoopCount(int loops) { m_loopCount = loops; }
  int currentLoop() const { return m_currentLoop; }
  // The duration when it is not above 0, -1 for endless loops, else duration times loops.
  int totalDuration() const;
  int currentTime() const { return m_totalCurrentTime; }
  int currentLoopTime() const { return m_currentLoopTime; }
  bool isRegisteredWithTimer() const { return m_registeredWithTimer; }

  void start(int policy = KeepWhenStopped);
  void stop() { setState(Stopped); }
  void pause();
  void resume();
  void setCurrentTime(int milliseconds);
  void setState(State state);

  // Nothing when the item is the target already; otherwise the animation leaves the old target and
  // joins the item's list of animations.
  void setTargetItem(KsGraphicsItem* item);
  void detachFromTarget();
  KsGraphicsItem* targetItem() const { return m_targetItem; }

 protected:
  // The time within the current loop has changed.
  virtual void updateCurrentTime(int currentLoopTime) = 0;
  virtual void updateState(State newState, State oldState);
  virtual void updateDirection(Direction direction);
  // Told by the item when the animation joins or leaves its list.
  virtual void attachedTo(KsGraphicsItem* item);
  virtual void detachedFrom(KsGraphicsItem* item);

 private:
  friend class AnimationTimer;
  friend class KsGraphicsItem;

  State m_state = Stopped;
  Direction m_direction = Forward;
  int m_duration = 0;
  int m_totalCurrentTime = 0;
  int m_currentLoopTime = 0;
  int m_loopCount = 1;
  int m_currentLoop = 0;
  bool m_deleteWhenStopped = false;
  bool m_registeredWithTimer = false;
  bool m_isPauseAnimation = false;  // nothing in the engine makes one
  bool m_isGroup = false;           // nor an animation group
  KsGraphicsItem* m_targetItem = nullptr;
};
