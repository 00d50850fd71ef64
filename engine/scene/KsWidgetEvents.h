#pragma once
// Events that widgets send about themselves: edited text, the button that closed a message box, a
// check box's new state.

#include "core/KsString.h"
#include "scene/KsEvent.h"

class KsWidgetEvent : public KsSceneEvent {
  KS_EVENT_RECORD
};

class KsTextEditEvent : public KsWidgetEvent {
  KS_EVENT_RECORD

 public:
  KsTextEditEvent() = default;
  explicit KsTextEditEvent(const KsString& text) : m_text(text) {}

  const KsString& text() const { return m_text; }

 private:
  KsString m_text;
};

class KsMessageBoxEvent : public KsWidgetEvent {
  KS_EVENT_RECORD

 public:
  KsMessageBoxEvent() = default;
  explicit KsMessageBoxEvent(KsGraphicsItem* button) : m_button(button) {}

  // The button that was clicked; valid while the event is being handled.
  KsGraphicsItem* result() const { return m_button; }

 private:
  KsGraphicsItem* m_button = nullptr;
};

class KsCheckBoxEvent : public KsWidgetEvent {
  KS_EVENT_RECORD

 public:
  KsCheckBoxEvent() = default;
  KsCheckBoxEvent(bool checked, KsGraphicsItem* checkBox) : m_checked(checked), m_checkBox(checkBox) {}

  bool isChecked() const { return m_checked; }
  KsGraphicsItem* checkBox() const { return m_checkBox; }

 private:
  bool m_checked = false;
  KsGraphicsItem* m_checkBox = nullptr;
};

KS_REGISTER_CLASS(KsWidgetEvent)
KS_REGISTER_CLASS(KsTextEditEvent)
KS_REGISTER_CLASS(KsMessageBoxEvent)
KS_REGISTER_CLASS(KsCheckBoxEvent)
