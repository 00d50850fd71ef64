#pragma once
// Events about the native window: size, position, showing, hit tests, commands and raw messages.
// They go to the scene's frame window item; a resize then descends into its children.

#include <cstdint>

#include "base/WinTypes.h"
#include "scene/KsEvent.h"
#include "scene/KsGeometry.h"

class KsWindow;

class KsWinEventBase : public KsSceneEvent {
  KS_EVENT_RECORD

 public:
  // The scene's frame window item, when it is a frame window.
  KsGraphicsItem* receiver(KsGraphicsScene* scene) override;
};

class KsResizeEvent : public KsWinEventBase {
  KS_EVENT_RECORD

 public:
  KsResizeEvent() { setPropagatesDown(true); }

  // Only visible items.
  bool isAcceptedBy(const KsGraphicsItem* item) const override;

  // The WM_SIZE kind: 0 restored, 1 minimised, 2 maximised, 3 and 4 for other windows.
  int sizeType() const { return m_sizeType; }
  void setSizeType(int type) { m_sizeType = type; }
  HWND window() const { return m_window; }
  void setWindow(HWND window) { m_window = window; }
  // The outer size of the window.
  KsSizeF windowSize() const { return m_windowSize; }
  void setWindowSize(const KsSizeF& size) { m_windowSize = size; }
  // The new client size.
  KsSizeF size() const { return m_size; }
  void setSize(const KsSizeF& size) { m_size = size; }
  // The window's rectangle on the screen; null until set.
  KsRect windowRect() const { return m_windowRect; }
  void setWindowRect(const KsRect& rect) { m_windowRect = rect; }

 private:
  int m_sizeType = 0;
  HWND m_window = nullptr;
  KsSizeF m_windowSize;
  KsSizeF m_size;
  KsRect m_windowRect;
};

class KsMoveEvent : public KsWinEventBase {
  KS_EVENT_RECORD

 public:
  // The new position of the window; -1, -1 until set.
  KsPoint pos() const { return m_pos; }
  void setPos(const KsPoint& pos) { m_pos = pos; }
  KsSize size() const { return m_size; }
  void setSize(const KsSize& size) { m_size = size; }
  // Position and size as one rectangle.
  KsRect rect() const { return KsRect(m_pos.x, m_pos.y, m_size.width, m_size.height); }

 private:
  KsPoint m_pos {-1, -1};
  KsSize m_size;
};

class KsWinOnShowEvent : public KsWinEventBase {
  KS_EVENT_RECORD

 public:
  // Null once the window is gone.
  KsWindow* window() const;
  void setWindow(KsWindow* window);
  int showCommand() const { return m_showCommand; }
  void setShowCommand(int command) { m_showCommand = command; }

 private:
  KsGuardedPtr m_window;
  int m_showCommand = 1;
};

class KsWinEvent : public KsWinEventBase {
  KS_EVENT_RECORD

 public:
  HWND window() const { return m_window; }
  void setWindow(HWND window) { m_window = window; }

 private:
  HWND m_window = nullptr;
};

// Which part of the window lies under a point: the result is a WM_NCHITTEST code.
class KsNcHitTestEvent : public KsWinEvent {
  KS_EVENT_RECORD

 public:
  void mapToView(KsGraphicsView* view) override;
  void mapToItem(KsGraphicsItem* item) override;
  // The first widget under the point (the search stops after an item that blocks input below).
  KsGraphicsItem* receiver(KsGraphicsScene* scene) override;
  // Only widgets.
  bool isAcceptedBy(const KsGraphicsItem* item) const override;

  // The window's rectangle on the screen.
  KsRect windowRect() const { return m_windowRect; }
  void setWindowRect(const KsRect& rect) { m_windowRect = rect; }
  KsPoint screenPos() const { return m_screenPos; }
  void setScreenPos(const KsPoint& pos) { m_screenPos = pos; }
  // The point in client coordinates.
  KsPoint windowPos() const { return m_windowPos; }
  void setWindowPos(const KsPoint& pos) { m_windowPos = pos; }
  KsPoint viewportPos() const { return m_viewportPos; }
  void setViewportPos(const KsPoint& pos) { m_viewportPos = pos; }
  KsPoint scenePos() const { return m_scenePos; }
  KsPoint itemPos() const { return m_itemPos; }
  std::intptr_t result() const { return m_result; }
  void setResult(std::intptr_t result) { m_result = result; }

 private:
  KsRect m_windowRect;
  KsPoint m_screenPos;
  KsPoint m_windowPos;
  KsPoint m_viewportPos;
  KsPoint m_scenePos;
  KsPoint m_itemPos;
  bool m_resolved = false;
  std::intptr_t m_result = 1;  // HTCLIENT
};

class KsWinCommandEventBase : public KsWinEventBase {
  KS_EVENT_RECORD

 public:
  KsWinCommandEventBase() = default;
  KsWinCommandEventBase(std::uintptr_t wParam, std::intptr_t lParam) : m_wParam(wParam), m_lParam(lParam) {}

  std::uintptr_t wParam() const { return m_wParam; }
  std::intptr_t lParam() const { return m_lParam; }
  // What the window procedure returns when the event is accepted.
  std::intptr_t result() const { return m_result; }
  void setResult(std::intptr_t result) { m_result = result; }

 private:
  std::uintptr_t m_wParam = 0;
  std::intptr_t m_lParam = 0;
  std::intptr_t m_result = 1;
};

class KsWinCommandEvent : public KsWinCommandEventBase {
  KS_EVENT_RECORD

 public:
  KsWinCommandEvent() = default;
  KsWinCommandEvent(std::uintptr_t wParam, std::intptr_t lParam) : KsWinCommandEventBase(wParam, lParam) {}
};

class KsWinSysCommandEvent : public KsWinCommandEventBase {
  KS_EVENT_RECORD

 public:
  KsWinSysCommandEvent() = default;
  KsWinSysCommandEvent(std::uintptr_t wParam, std::intptr_t lParam) : KsWinCommandEventBase(wParam, lParam) {}
};

// A window message the engine has no event of its own for (WM_USER and above).
class KsWindowEvent : public KsWinEventBase {
  KS_EVENT_RECORD

 public:
  KsWindowEvent() = default;
  KsWindowEvent(HWND window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
      : m_window(window), m_message(message), m_wParam(wParam), m_lParam(lParam) {}

  HWND window() const { return m_window; }
  unsigned message() const { return m_message; }
  std::uintptr_t wParam() const { return m_wParam; }
  std::intptr_t lParam() const { return m_lParam; }
  std::intptr_t result() const { return m_result; }
  void setResult(std::intptr_t result) { m_result = result; }

 private:
  HWND m_window = nullptr;
  unsigned m_message = 0;
  std::uintptr_t m_wParam = 0;
  std::intptr_t m_lParam = 0;
  std::intptr_t m_result = 0;
};

KS_REGISTER_CLASS(KsWinEventBase)
KS_REGISTER_CLASS(KsResizeEvent)
KS_REGISTER_CLASS(KsMoveEvent)
KS_REGISTER_CLASS(KsWinOnShowEvent)
KS_REGISTER_CLASS(KsWinEvent)
KS_REGISTER_CLASS(KsNcHitTestEvent)
KS_REGISTER_CLASS(KsWinCommandEventBase)
KS_REGISTER_CLASS(KsWinCommandEvent)
KS_REGISTER_CLASS(KsWinSysCommandEvent)
KS_REGISTER_CLASS(KsWindowEvent)
