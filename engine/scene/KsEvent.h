#pragma once
// The root of the engine's events. An event's type is its class record: handlers register per class
// and every "is this a mouse event" test is an inheritance test on records. Each class also decides
// which item receives it in a scene and whether a given item may take it, so that the dispatcher
// stays generic. Events are built by their sender, delivered at once and destroyed by the sender.
// Used on the user-interface thread.

#include "core/ClassRegistry.h"
#include "core/KsGuardedPtr.h"
#include "core/KsRttiObject.h"

class KsGraphicsItem;
class KsGraphicsScene;
class KsGraphicsView;

// The record of an event class: its id comes from the registry's counter, its factory makes a
// default instance. Goes in the class body; KS_DEFINE_EVENT_RECORD in the source file.
#define KS_EVENT_RECORD                            \
 public:                                           \
  static const ClassRecord* staticClassRecord();   \
  const ClassRecord* classRecord() const override;

#define KS_DEFINE_EVENT_RECORD(Class, Base)                                                              \
  const ClassRecord* Class::staticClassRecord() {                                                       \
    static const ClassRecord* record =                                                                   \
        new ClassRecord(#Class, 0, []() -> KsRttiObject* { return new Class(); }, Base::staticClassRecord(), \
                        sizeof(Class));                                                                  \
    return record;                                                                                       \
  }                                                                                                      \
  const ClassRecord* Class::classRecord() const { return staticClassRecord(); }

class KsEvent : public KsRttiObject {
  KS_EVENT_RECORD

 public:
  enum Flag : unsigned {
    Accepted = 0x1,
    PropagatesDown = 0x2,  // offered into children instead of up to parents
  };

  KsEvent() = default;
  // Takes the other event's flag bits 0 to 3 only.
  KsEvent(const KsEvent& other) : KsRttiObject(), m_flags(other.m_flags & 0xF) {}

  // The virtual operations of every event, in the engine's slot order (after the record and the
  // destructor).
  // The event's type: its class record.
  virtual const ClassRecord* eventClass() const { return classRecord(); }
  // Fills the coordinates that depend on the view.
  virtual void mapToView(KsGraphicsView* view);
  // Fills the coordinates local to the item.
  virtual void mapToItem(KsGraphicsItem* item);
  // The item that should get the event in the scene; null for none.
  virtual KsGraphicsItem* receiver(KsGraphicsScene* scene);
  // The receiver in the item's scene.
  virtual KsGraphicsItem* receiverFor(KsGraphicsItem* item);
  // Whether the item may handle the event.
  virtual bool isAcceptedBy(const KsGraphicsItem* item) const;

  void accept() { m_flags |= Accepted; }
  void ignore() { m_flags &= ~static_cast<unsigned>(Accepted); }
  bool isAccepted() const { return (m_flags & Accepted) != 0; }
  bool propagatesDown() const { return (m_flags & PropagatesDown) != 0; }
  void setPropagatesDown(bool on) {
    m_flags = on ? (m_flags | PropagatesDown) : (m_flags & ~static_cast<unsigned>(PropagatesDown));
  }

 private:
  unsigned m_flags = 0;
};

// The base of every other event: an explicit receiver, the item that took the event, the view it
// was sent to, and how far it has travelled up or down the tree.
class KsSceneEvent : public KsEvent {
  KS_EVENT_RECORD

 public:
  KsSceneEvent() = default;

  // The target, else none.
  KsGraphicsItem* receiver(KsGraphicsScene* scene) override;
  KsGraphicsItem* receiverFor(KsGraphicsItem* item) override;
  // Always.
  bool isAcceptedBy(const KsGraphicsItem* item) const override;

  KsGraphicsItem* target() const;
  void setTarget(KsGraphicsItem* item);
  KsGraphicsItem* acceptedBy() const;
  void setAcceptedBy(KsGraphicsItem* item);
  KsGraphicsView* source() const;
  void setSource(KsGraphicsView* view);
  int upwardDepth() const { return m_upwardDepth; }
  int downwardDepth() const { return m_downwardDepth; }

 private:
  friend class KsEventDispatcher;

  KsGuardedPtr m_target;
  KsGuardedPtr m_acceptedBy;
  KsGuardedPtr m_source;
  int m_upwardDepth = 0;
  int m_downwardDepth = 0;
};

// Sent to the scene when an item has accepted an event.
class KsEventAcceptedEvent : public KsSceneEvent {
  KS_EVENT_RECORD

 public:
  KsEventAcceptedEvent() = default;
  explicit KsEventAcceptedEvent(KsEvent* accepted) : m_accepted(accepted) {}

  // Never: only the scene's handler sees it.
  bool isAcceptedBy(const KsGraphicsItem* item) const override;
  KsEvent* acceptedEvent() const { return m_accepted; }

 private:
  KsEvent* m_accepted = nullptr;  // not owned
};

KS_REGISTER_CLASS(KsSceneEvent)
KS_REGISTER_CLASS(KsEventAcceptedEvent)
