#pragma once
// The handler of a widget: receivers connected to its event signals see every event first, then the
// widget's standard feedback runs. Presses, releases, hovers and drag starts and ends are accepted;
// a drag moves the widget. A movable widget shows the pointing hand while the mouse is over it.

#include "scene/KsDefaultItemEventHandler.h"

class KsEventSignalDispatch;

class KsWidgetEventHandler : public KsDefaultItemEventHandler {
 public:
  static const ClassRecord* staticClassRecord();

  KsWidgetEventHandler() = default;
  const ClassRecord* classRecord() const override;
  // Puts back the cursor it replaced, if it still shows the hand.
  ~KsWidgetEventHandler() override;

  // The receivers connected for the event's class, then, unless one accepted, the typed operations.
  void handleEvent(KsEvent* event) override;
  // Made on first request; owned by the handler.
  KsEventSignalDispatch* eventSignals();

  // The widget's background frame item, whose states follow presses, hovers and the focus.
  KsGraphicsItem* background() const { return m_background; }
  void setBackground(KsGraphicsItem* background) { m_background = background; }

  void mouseDownEvent(KsMouseEvent* event) override;
  void mouseUpEvent(KsMouseEvent* event) override;
  void hoverEnterEvent(KsHoverEvent* event) override;
  void hoverLeaveEvent(KsHoverEvent* event) override;
  void focusInEvent(KsFocusEvent* event) override;
  void focusOutEvent(KsFocusEvent* event) override;
  void dragStartEvent(KsSceneDragEvent* event) override;
  void dragMoveEvent(KsSceneDragEvent* event) override;
  void dragEndEvent(KsSceneDragEvent* event) override;

 private:
  KsGraphicsItem* m_background = nullptr;     // a child of the widget
  KsEventSignalDispatch* m_signals = nullptr;  // owned
  bool m_cursorPushed = false;
};

KS_REGISTER_CLASS(KsWidgetEventHandler)
