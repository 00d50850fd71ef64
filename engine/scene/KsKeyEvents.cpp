/*
 * Builds key events by sampling the shift, control and alt keys at construction, so the modifiers
 * are those held then, not at handling. Key and character events go to their target, else to the
 * scene's focus item, and an item takes them only while it has keyboard focus.
 */
#include "scene/KsKeyEvents.h"

#include "scene/KsGraphicsItem.h"
#include "scene/KsGraphicsScene.h"
#include "user/Input.h"

KS_DEFINE_EVENT_RECORD(KsKeyEvent, KsSceneEvent)
KS_DEFINE_EVENT_RECORD(KsKeyDownEvent, KsKeyEvent)
KS_DEFINE_EVENT_RECORD(KsKeyUpEvent, KsKeyEvent)
KS_DEFINE_EVENT_RECORD(KsCharEvent, KsSceneEvent)

namespace {

// A key counts as down when the high byte of its state is not zero.
bool KeyDown(int virtualKey) { return (static_cast<unsigned short>(GetKeyState(virtualKey)) & 0xFF00) != 0; }

// An explicit target wins, and without one and without a scene the result is null.
KsGraphicsItem* TargetOrFocusItem(const KsSceneEvent& event, KsGraphicsScene* scene) {
  if (KsGraphicsItem* item = event.target()) return item;
  return scene != nullptr ? scene->focusItem() : nullptr;
}

bool HasKeyboardFocus(const KsGraphicsItem* item) {
  // Either the item's own focus state or being the scene's focus item counts.
  return item != nullptr && (item->hasFocus() || (item->scene() != nullptr && item->scene()->focusItem() == item));
}

}  // namespace

// Delegates so a default-built event also samples the modifiers, with key and lParam zero.
KsKeyEvent::KsKeyEvent() : KsKeyEvent(0, 0) {}

KsKeyEvent::KsKeyEvent(std::uintptr_t key, std::intptr_t lParam) : m_key(key), m_lParam(lParam) {
  // Each row pairs a virtual key with its flag and mask bit. With shift and alt held, for example,
  // modifiers becomes 0x5 and modifierMask 0xA000000.
  const struct {
    int virtualKey;
    int flag;
    int mask;
  } modifiers[] = {{VK_SHIFT, Shift, ShiftMask}, {VK_CONTROL, Ctrl, CtrlMask}, {VK_MENU, Alt, AltMask}};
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
