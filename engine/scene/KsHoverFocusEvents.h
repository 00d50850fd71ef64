/*
 * Two families of events, hover (enter, gain, leave) and focus (in, out, gain), each under a base
 * that holds the acceptance test. The subclasses add only their own record and constructors, and
 * the focus events carry the reason the focus moved.
 */
#pragma once
// Hover and focus events. Both go to their target only; hover events are taken by items that accept
// hover, focus events by focusable items.

#include "scene/KsEvent.h"

class KsHoverEvent : public KsSceneEvent {
  KS_EVENT_RECORD

 public:
  // Declared only on the base, so enter, gain and leave share the one test.
  bool isAcceptedBy(const KsGraphicsItem* item) const override;
};

// Only its own record differs, so a callback connected for this exact class runs for it and not
// for the other hover events.
class KsHoverEnterEvent : public KsHoverEvent {
  KS_EVENT_RECORD
};

class KsHoverGainEvent : public KsHoverEvent {
  KS_EVENT_RECORD

 public:
  KsHoverGainEvent() = default;
  // Sets the target at construction, so the event goes to that item alone.
  explicit KsHoverGainEvent(KsGraphicsItem* target) { setTarget(target); }
};

class KsHoverLeaveEvent : public KsHoverEvent {
  KS_EVENT_RECORD
};

class KsFocusEvent : public KsSceneEvent {
  KS_EVENT_RECORD

 public:
  // Why the focus moves.
  enum Reason { MouseFocusReason = 0, TabFocusReason = 1, BacktabFocusReason = 2, OtherFocusReason = 7, NoReason = 8 };

  KsFocusEvent() = default;
  // The reason is kept as a plain int, so any value passes through, not only a Reason.
  explicit KsFocusEvent(int reason) : m_reason(reason) {}

  bool isAcceptedBy(const KsGraphicsItem* item) const override;

  int reason() const { return m_reason; }

 private:
  // NoReason until a constructor sets one, so every default-built focus event carries it.
  int m_reason = NoReason;
};

class KsFocusInEvent : public KsFocusEvent {
  KS_EVENT_RECORD

 public:
  KsFocusInEvent() = default;
  explicit KsFocusInEvent(int reason) : KsFocusEvent(reason) {}
};

class KsFocusOutEvent : public KsFocusEvent {
  KS_EVENT_RECORD

 public:
  KsFocusOutEvent() = default;
  explicit KsFocusOutEvent(int reason) : KsFocusEvent(reason) {}
};

class KsFocusGainEvent : public KsFocusEvent {
  KS_EVENT_RECORD

 public:
  KsFocusGainEvent() = default;
  explicit KsFocusGainEvent(int reason) : KsFocusEvent(reason) {}
};

KS_REGISTER_CLASS(KsHoverEvent)
KS_REGISTER_CLASS(KsHoverEnterEvent)
KS_REGISTER_CLASS(KsHoverGainEvent)
KS_REGISTER_CLASS(KsHoverLeaveEvent)
KS_REGISTER_CLASS(KsFocusEvent)
KS_REGISTER_CLASS(KsFocusInEvent)
KS_REGISTER_CLASS(KsFocusOutEvent)
KS_REGISTER_CLASS(KsFocusGainEvent)
