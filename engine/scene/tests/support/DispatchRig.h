#pragma once
// A scene and a view (without a window) with the default handlers, whose items, scene and view
// note in one log every event their handlers see: "leaf:MouseDown", "scene:EventAccepted". Events
// go in as the window adapter sends them, through the view.

#include <set>
#include <string>
#include <vector>

#include "scene/KsDefaultItemEventHandler.h"
#include "scene/KsDefaultSceneEventHandler.h"
#include "scene/KsDefaultViewEventHandler.h"
#include "scene/KsEvents.h"
#include "scene/KsGraphicsItem.h"
#include "scene/KsGraphicsScene.h"
#include "scene/KsGraphicsView.h"
#include "scene/KsWidgetEventHandler.h"

namespace scene_testing {

using EventLog = std::vector<std::string>;

// "KsMouseDownEvent" becomes "MouseDown".
std::string ShortName(const KsEvent* event);

// Notes each event, accepts those of the classes in `accepting` (short names), and otherwise does
// what the default item handler does.
class LoggingItemHandler : public KsDefaultItemEventHandler {
 public:
  LoggingItemHandler(EventLog* log, std::string name) : m_log(log), m_name(std::move(name)) {}
  void handleEvent(KsEvent* event) override;

  std::set<std::string> accepting;

 private:
  EventLog* m_log;
  std::string m_name;
};

class LoggingWidgetHandler : public KsWidgetEventHandler {
 public:
  LoggingWidgetHandler(EventLog* log, std::string name) : m_log(log), m_name(std::move(name)) {}
  void handleEvent(KsEvent* event) override;

 private:
  EventLog* m_log;
  std::string m_name;
};

class LoggingSceneHandler : public KsDefaultSceneEventHandler {
 public:
  explicit LoggingSceneHandler(EventLog* log) : m_log(log) {}
  void handleEvent(KsEvent* event) override;

 private:
  EventLog* m_log;
};

class LoggingViewHandler : public KsDefaultViewEventHandler {
 public:
  explicit LoggingViewHandler(EventLog* log) : m_log(log) {}
  void handleEvent(KsEvent* event) override;

 private:
  EventLog* m_log;
};

// Notes which way the Tab moves.
class TabScene : public KsGraphicsScene {
 public:
  bool focusNextPrevChild(bool next) override;
  std::vector<bool> tabs;
};

class DispatchRig {
 public:
  DispatchRig();

  // An item named `name` at the rectangle (parent coordinates) taking the left button, with a
  // logging handler.
  KsGraphicsItem* item(const std::string& name, const KsRectF& geometry, KsGraphicsItem* parent = nullptr);
  LoggingItemHandler* handlerOf(KsGraphicsItem* item);
  // A movable item with a (logging) widget handler.
  KsGraphicsItem* widget(const std::string& name, const KsRectF& geometry, KsGraphicsItem* parent = nullptr);

  // Mouse events at a window point, sent through the view as the adapter sends them.
  bool press(int x, int y, int button = KsMouseEvent::LeftButton);
  bool release(int x, int y, int button = KsMouseEvent::LeftButton);
  bool move(int x, int y, const KsPoint& movement = KsPoint());
  bool send(KsEvent* event);

  // The log's entries of the named parties only.
  EventLog entriesOf(const std::set<std::string>& names) const;

  EventLog log;
  TabScene scene;
  KsGraphicsView view {&scene};
};

}  // namespace scene_testing
