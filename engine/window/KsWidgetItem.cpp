/*
 * Builds each widget: a background frame item that fills it, the input flags, click focus, the
 * left mouse button, and a widget event handler that is given the background. eventSignals()
 * reaches the signals only through that handler.
 */
#include "window/KsWidgetItem.h"

#include "scene/KsAnchors.h"
#include "scene/KsMouseEvents.h"
#include "scene/KsWidgetEventHandler.h"
#include "widgets/KsGraphicsFrameItem.h"

namespace {

// Lets the class record make a widget from its class alone.
KsRttiObject* CreateWidget() { return new KsWidgetItem(); }

}  // namespace

const ClassRecord* KsWidgetItem::staticClassRecord() {
  // Made once; the parent record is the graphics item's.
  static const ClassRecord* record = new ClassRecord("KsWidgetItem", ksTypeId("WTIM"), &CreateWidget,
                                                     KsGraphicsItem::staticClassRecord(), sizeof(KsWidgetItem));
  return record;
}

KsWidgetItem::KsWidgetItem(KsGraphicsItem* parent) : KsGraphicsItem(parent), m_background(new KsGraphicsFrameItem(this)) {
  for (const Flag flag : {Focusable, AcceptsHover, StopsClickFocus, BlocksInputBelow, ChildrenInShape, HasNoContents,
                          Accessible}) {
    setFlag(flag);
  }
  setFocusPolicy(ClickFocus);
  setAcceptedMouseButton(KsMouseEvent::LeftButton, true);
  m_background->setObjectName(KsString(u"background"));
  m_background->anchors()->setFill(this);
  // The handler gets the background before it becomes the item's handler.
  auto* handler = new KsWidgetEventHandler();
  handler->setBackground(m_background);
  setEventHandler(handler);
}

const ClassRecord* KsWidgetItem::classRecord() const { return staticClassRecord(); }

KsEventSignalDispatch* KsWidgetItem::eventSignals() {
  auto* handler = ksCast<KsWidgetEventHandler>(eventHandler());
  return handler != nullptr ? handler->eventSignals() : nullptr;
}
