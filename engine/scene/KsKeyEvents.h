#pragma once
// Keyboard events: key down and up with the modifiers held when the event was built, and characters.
// They go to the target, else to the scene's focus item.

#include <cstdint>

#include "scene/KsEvent.h"

class KsKeyEvent : public KsSceneEvent {
  KS_EVENT_RECORD

 public:
  // Modifier flags, and the mask bits that go with them.
  enum Modifier { Shift = 0x1, Ctrl = 0x2, Alt = 0x4 };
  enum ModifierMask { ShiftMask = 0x2000000, CtrlMask = 0x4000000, AltMask = 0x8000000 };

  // Reads the keyboard state for the modifiers.
  KsKeyEvent();
  KsKeyEvent(std::uintptr_t key, std::intptr_t lParam);

  KsGraphicsItem* receiver(KsGraphicsScene* scene) override;
  // The item has the focus, or is the scene's focus item.
  bool isAcceptedBy(const KsGraphicsItem* item) const override;

  // The virtual-key code.
  std::uintptr_t key() const { return m_key; }
  std::intptr_t lParam() const { return m_lParam; }
  int modifiers() const { return m_modifiers; }
  int modifierMask() const { return m_modifierMask; }

 private:
  std::uintptr_t m_key = 0;
  std::intptr_t m_lParam = 0;
  int m_modifiers = 0;
  int m_modifierMask = 0;
};

class KsKeyDownEvent : public KsKeyEvent {
  KS_EVENT_RECORD

 public:
  KsKeyDownEvent() = default;
  KsKeyDownEvent(std::uintptr_t key, std::intptr_t lParam) : KsKeyEvent(key, lParam) {}
};

class KsKeyUpEvent : public KsKeyEvent {
  KS_EVENT_RECORD

 public:
  KsKeyUpEvent() = default;
  KsKeyUpEvent(std::uintptr_t key, std::intptr_t lParam) : KsKeyEvent(key, lParam) {}
};

class KsCharEvent : public KsSceneEvent {
  KS_EVENT_RECORD

 public:
  KsCharEvent() = default;
  KsCharEvent(std::uintptr_t character, std::intptr_t lParam) : m_character(character), m_lParam(lParam) {}

  KsGraphicsItem* receiver(KsGraphicsScene* scene) override;
  bool isAcceptedBy(const KsGraphicsItem* item) const override;

  std::uintptr_t character() const { return m_character; }
  std::intptr_t lParam() const { return m_lParam; }

 private:
  std::uintptr_t m_character = 0;
  std::intptr_t m_lParam = 0;
};

KS_REGISTER_CLASS(KsKeyEvent)
KS_REGISTER_CLASS(KsKeyDownEvent)
KS_REGISTER_CLASS(KsKeyUpEvent)
KS_REGISTER_CLASS(KsCharEvent)
