#include "scene/KsKeyEvents.h"

#include "scene/KsGraphicsItem.h"
#include "scene/KsGraphicsScene.h"

KS_DEFINE_EVENT_RECORD(KsKeyEvent, KsSceneEvent)
KS_DEFINE_EVENT_RECORD(KsKeyDownEvent, KsKeyEvent)
KS_DEFINE_EVENT_RECORD(KsKeyUpEvent, KsKeyEvent)
KS_DEFINE_EVENT_RECORD(KsCharEvent, KsSceneEvent)

namespace {

// TODO(scene): the keyboard state joins with the window system's GetKeyState.
bool KeyDown(int) { return false; }

constexpr int kShiftKey = 0x10;
constexpr int kControlKey = 0x11;
constexpr int kAltKey = 0x12;

KsGraphicsItem* TargetOrFocusItem(const KsSceneEvent& event, KsGraphicsScene* scene) {
  if (KsGraphicsItem* item = event.target()) return item;
  return scene != nullptr ? scene->focusItem() : nullptr;
}

bool HasKeyboardFocus(const KsGraphicsItem* item) {
  return item != nullptr && (item->hasFocus() || (item->scene() != nullptr && item->scene()->focusItem() == item));
}

}  // namespace

KsKeyEvent::KsKeyEvent() : KsKeyEvent(0, 0) {}

KsKeyEvent::KsKeyEvent(std::uintptr_t key, std::intptr_t lParam) : m_key(key), m_lParam(lParam) {
  const struct {
    int virtualKey;
    int flag;
    int mask;
  } modifiers[] = {{kShiftKey, Shift, ShiftMask}, {kControlKey, Ctrl, CtrlMask}, {kAltKey, Alt, AltMask}};
  for (const auto& modifier : modifiers) {
    if (!KeyDown(modifier.virtualKey)) continue;
    m_modifiers |= modifier.flag;
    m_modifierMask |= modifier.mask;
  }
}

KsGraphicsItem* KsKeyEvent::receiver(KsGraphicsScene* scene) { return TargetOrFocusItem(*this, scene); }

bool KsKeyEvent::isAcceptedBy(const KsGraphicsItem* item) const { return HasKeyboardFocus(item); }

KsGraphicsItem* KsCharEvent::receiver(KsGraphicsScene* scene) { return TargetOrFocusItem(*this, scene); }

bool KsCharEvent::isAcceptedBy(const KsGraphicsItem* item) const { return HasKeyboardFocus(item); }
