/*
 * Builds the rig's scene, view and items, each with a handler that writes "party:ShortName" into
 * the shared log before doing its base class's work. Mouse events are built here and handed to the
 * engine's event dispatcher for the view, just as a window would send them. entriesOf() then
 * filters the log down to the parties a test cares about.
 */
#include "support/DispatchRig.h"

#include "scene/KsEventDispatcher.h"
#include "support/Utf8.h"

namespace scene_testing {

namespace {

// Sets both the window and the viewport position to the same point, as move() does.
template <typename Event>
bool SendMouse(DispatchRig& rig, int x, int y, int button) {
  Event event;
  event.setWindowPos(KsPoint(x, y));
  event.setViewportPos(KsPoint(x, y));
  event.setButton(button);
  return rig.send(&event);
}

}  // namespace

// Strips only a leading "Ks" and a trailing "Event". A name that is exactly "Event" is kept as it
// is, since the suffix is removed only from names longer than 5 characters.
std::string ShortName(const KsEvent* event) {
  std::string name = engine_testing::Utf8(event->classRecord()->name());
  if (name.rfind("Ks", 0) == 0) name.erase(0, 2);
  if (name.size() > 5 && name.compare(name.size() - 5, 5, "Event") == 0) name.erase(name.size() - 5);
  return name;
}

void LoggingItemHandler::handleEvent(KsEvent* event) {
  m_log->push_back(m_name + ":" + ShortName(event));
  // The event is logged even when accepted. An accepted event never reaches the default item
  // handler.
  if (accepting.count(ShortName(event)) != 0) {
    event->accept();
    return;
  }
  KsDefaultItemEventHandler::handleEvent(event);
}

void LoggingWidgetHandler::handleEvent(KsEvent* event) {
  m_log->push_back(m_name + ":" + ShortName(event));
  KsWidgetEventHandler::handleEvent(event);
}

void LoggingSceneHandler::handleEvent(KsEvent* event) {
  m_log->push_back("scene:" + ShortName(event));
  KsDefaultSceneEventHandler::handleEvent(event);
}

void LoggingViewHandler::handleEvent(KsEvent* event) {
  m_log->push_back("view:" + ShortName(event));
  KsDefaultViewEventHandler::handleEvent(event);
}

bool TabScene::focusNextPrevChild(bool next) {
  tabs.push_back(next);
  return KsGraphicsScene::focusNextPrevChild(next);
}

// Every handler writes to this rig's log. log is declared before scene and view, so it is built
// before them and outlives both.
DispatchRig::DispatchRig() {
  scene.setOwnsItems(true);
  scene.setEventHandler(new LoggingSceneHandler(&log));
  view.setEventHandler(new LoggingViewHandler(&log));
}

// Each call makes a fresh handler for its item. A top-level item joins the scene directly, and a
// child is given only its parent.
KsGraphicsItem* DispatchRig::item(const std::string& name, const KsRectF& geometry, KsGraphicsItem* parent) {
  auto* made = new KsGraphicsItem(parent, parent == nullptr ? &scene : nullptr);
  made->setObjectName(KsString(name.c_str()));
  made->setGeometry(geometry);
  made->setAcceptedMouseButton(KsMouseEvent::LeftButton, true);
  made->setEventHandler(new LoggingItemHandler(&log, name));
  return made;
}

LoggingItemHandler* DispatchRig::handlerOf(KsGraphicsItem* item) {
  // The cast is valid only for items made by item(). widget() installs a LoggingWidgetHandler,
  // which is not a LoggingItemHandler.
  return static_cast<LoggingItemHandler*>(item->eventHandler());
}

KsGraphicsItem* DispatchRig::widget(const std::string& name, const KsRectF& geometry, KsGraphicsItem* parent) {
  auto* made = new KsGraphicsItem(parent, parent == nullptr ? &scene : nullptr);
  made->setObjectName(KsString(name.c_str()));
  made->setGeometry(geometry);
  made->setAcceptedMouseButton(KsMouseEvent::LeftButton, true);
  // Differs from item() only in being Movable and in using the widget handler.
  made->setFlag(KsGraphicsItem::Movable);
  made->setEventHandler(new LoggingWidgetHandler(&log, name));
  return made;
}

bool DispatchRig::press(int x, int y, int button) { return SendMouse<KsMouseDownEvent>(*this, x, y, button); }

bool DispatchRig::release(int x, int y, int button) { return SendMouse<KsMouseUpEvent>(*this, x, y, button); }

bool DispatchRig::move(int x, int y, const KsPoint& movement) {
  KsMouseMoveEvent event;
  event.setWindowPos(KsPoint(x, y));
  event.setViewportPos(KsPoint(x, y));
  event.setMovement(movement);
  return send(&event);
}

bool DispatchRig::send(KsEvent* event) { return KsEventDispatcher::instance()->sendToView(&view, event); }

EventLog DispatchRig::entriesOf(const std::set<std::string>& names) const {
  EventLog entries;
  for (const std::string& entry : log) {
    // The party is the text before the first ':'. An entry without a colon is compared as a whole.
    if (names.count(entry.substr(0, entry.find(':'))) != 0) entries.push_back(entry);
  }
  return entries;
}

}  // namespace scene_testing
