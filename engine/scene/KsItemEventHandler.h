#pragma once
// An item's event handler: callbacks connected per event class (the exact class) run in connection
// order until one accepts the event, then the handler's own handleEvent when none did. Mode bits
// tell whether it also takes events that climb from descendants or descend from ancestors; a
// disabled handler (its item is disabled) takes nothing. Owned by its item.

#include <functional>
#include <map>
#include <vector>

#include "core/KsSharedHolder.h"
#include "scene/KsEventHandler.h"

class KsGraphicsItem;

class KsItemEventHandler : public KsEventHandler {
 public:
  using Callback = std::function<void(KsGraphicsItem* item, KsEvent* event)>;

  enum Mode {
    HandlesClimbing = 0x1,    // events offered upward from a descendant
    HandlesDescending = 0x2,  // events offered downward from an ancestor
    Enabled = 0x4,
  };

  static const ClassRecord* staticClassRecord();

  KsItemEventHandler() = default;
  const ClassRecord* classRecord() const override;

  // Appends to the class's callbacks.
  void connect(const ClassRecord* eventClass, Callback callback);
  // Nothing while disabled.
  void handle(KsEvent* event);

  int modes() const { return m_modes; }
  void setMode(Mode mode, bool on) { m_modes = on ? (m_modes | mode) : (m_modes & ~mode); }
  bool isEnabled() const { return (m_modes & Enabled) != 0; }
  void setEnabled(bool enabled) { setMode(Enabled, enabled); }

  KsGraphicsItem* item() const { return m_item; }
  // Set by the item that takes the handler.
  void setItem(KsGraphicsItem* item) { m_item = item; }

 private:
  KsGraphicsItem* m_item = nullptr;
  int m_modes = Enabled;
  KsSharedHolder<std::map<const ClassRecord*, std::vector<Callback>>> m_callbacks;
};

KS_REGISTER_CLASS(KsItemEventHandler)
