/*
 * Keeps the engine's side of one top-level window. A KsNativeWindow is made and wired to the three
 * handlers at construction, and again at a show after the window has gone. onCreated and
 * onDestroyed add and remove the window at the application and re-emit the signals; onFinalMessage
 * drops the native object, which then deletes itself. show() makes the native window on demand and
 * attaches the adapter before applying the geometry and showing; the other methods act on the
 * handle and do nothing while there is none.
 */
#include "window/KsWindow.h"

#include <algorithm>
#include <string>

#include "core/KsApplication.h"
#include "scene/KsCursorManager.h"
#include "user/User.h"
#include "window/KsNativeWindow.h"

namespace {

// Copies exactly length() units; c_str() then adds the terminator the Win32 call needs.
std::u16string ToText(const KsString& text) { return std::u16string(text.data(), static_cast<std::size_t>(text.length())); }

// A window counts as a centre only while it shows.
bool CanCentreOn(HWND window) {
  if (window == nullptr || !IsWindow(window)) return false;
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  return (style & WS_VISIBLE) != 0 && (style & WS_MINIMIZE) == 0;
}

}  // namespace

const ClassRecord* KsWindow::staticClassRecord() {
  static const ClassRecord* record = new ClassRecord("KsWindow", ksTypeId("WINW"), nullptr,
                                                     KsRttiObject::staticClassRecord(), sizeof(KsWindow));
  return record;
}

KsWindow::KsWindow() { makeNativeWindow(); }

KsWindow::~KsWindow() {
  // Before create() the native object is still owned here and is deleted directly; once it has a
  // window, DestroyWindow starts the messages that free it.
  if (m_native == nullptr) return;
  if (m_native->handle() == nullptr) {
    delete m_native;
    return;
  }
  m_native->adapter().clearOwner();
  // With the signals still connected: onDestroyed and onFinalMessage run, and the native object
  // deletes itself after its final message.
  DestroyWindow(m_native->handle());
}

const ClassRecord* KsWindow::classRecord() const { return staticClassRecord(); }

void KsWindow::makeNativeWindow() {
  m_native = new KsNativeWindow(this);
  m_native->setOwnerItem(m_ownerItem);
  m_native->created.connect(this, &KsWindow::onCreated);
  m_native->destroyed.connect(this, &KsWindow::onDestroyed);
  m_native->finalMessage.connect(this, &KsWindow::onFinalMessage);
}

void KsWindow::onCreated() {
  if (KsApplication* application = KsApplication::instance()) application->addWindow(this);
  created.emit();
}

void KsWindow::onDestroyed() {
  destroyed.emit();
  if (KsApplication* application = KsApplication::instance()) application->removeWindow(this);
}

void KsWindow::onFinalMessage() {
  finalMessage.emit();
  // The window may have been forgotten already (its KsWindow is being destroyed).
  if (m_native == nullptr) return;
  // Unlinking both sides lets the next show make a new native object while this one deletes itself
  // after the message.
  m_native->clearOwner();
  m_native = nullptr;
}

void KsWindow::show(int showCommand, const KsRect& rect) {
  if (m_native == nullptr) makeNativeWindow();
  if (m_native->handle() == nullptr) {
    // A window refused during its creation has already taken its native object with it.
    if (!m_native->create() || m_native == nullptr) return;
    const HWND window = m_native->handle();
    // The engine sets the cursor itself.
    SetClassLongPtrW(window, GCLP_HCURSOR, 0);
    if (KsCursorManager* cursors = KsCursorManager::instance()) cursors->setCursorShape(0);
    DragAcceptFiles(window, TRUE);
    m_native->adapter().attach(this, window, m_ownerItem);
    // Applying the rectangle sends size and move events whose receivers may destroy the window,
    // hence the check after it.
    setGeometry(rect);
    if (m_native == nullptr) return;
  }
  // The show event reaches receivers before ShowWindow acts.
  m_native->adapter().onShow(showCommand);
  ShowWindow(m_native->handle(), showCommand);
}

void KsWindow::setGeometry(const KsRect& rect) {
  const HWND window = winId();
  if (window == nullptr) return;
  RECT current {};
  GetWindowRect(window, &current);
  // Window rectangles end one past their edges: a rectangle at 10,20 with inclusive right and
  // bottom 109 and 219 matches a window rectangle ending at 110 and 220, and no move is made.
  if (current.left == rect.left && current.top == rect.top && current.right == rect.right + 1 &&
      current.bottom == rect.bottom + 1) {
    return;
  }
  SetWindowPos(window, nullptr, rect.left, rect.top, rect.width(), rect.height(), 0);
}

void KsWindow::setTitle(const KsString& title) {
  if (m_native == nullptr) return;
  m_native->setTitle(title);
  if (m_native->handle() != nullptr) SetWindowTextW(m_native->handle(), ToText(title).c_str());
}

void KsWindow::setIcon(int resourceId) {
  const HWND window = winId();
  if (window == nullptr) return;
  const HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(static_cast<WORD>(resourceId)));
  SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
}

void KsWindow::centerOn(HWND other) {
  const HWND window = winId();
  if (window == nullptr) return;
  HWND centre = other;
  // Without `other`, the owner window is tried.
  if (centre == nullptr) centre = reinterpret_cast<HWND>(GetWindowLongPtrW(window, GWLP_HWNDPARENT));
  if (!CanCentreOn(centre)) centre = nullptr;

  MONITORINFO monitor {};
  monitor.cbSize = sizeof monitor;
  if (!GetMonitorInfoW(MonitorFromWindow(centre != nullptr ? centre : window, MONITOR_DEFAULTTONEAREST), &monitor)) {
    return;
  }
  const RECT area = monitor.rcWork;
  RECT target = area;
  // Without a visible centre, the target stays the work area of the chosen monitor.
  if (centre != nullptr) GetWindowRect(centre, &target);
  RECT own {};
  GetWindowRect(window, &own);
  const LONG width = own.right - own.left;
  const LONG height = own.bottom - own.top;
  // Example: a work area from 0,0 to 1920,1040 and an 800 by 600 window give left 560 and top 220;
  // a 2000-wide window gives left -40, clamped to -80 and then to 0.
  LONG left = (target.left + target.right) / 2 - width / 2;
  LONG top = (target.top + target.bottom) / 2 - height / 2;
  // Inside the work area; a window larger than it keeps its top-left corner in it.
  left = std::max(std::min(left, area.right - width), area.left);
  top = std::max(std::min(top, area.bottom - height), area.top);
  // Width and height are ignored under SWP_NOSIZE.
  SetWindowPos(window, nullptr, left, top, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

KsSize KsWindow::clientSize() const {
  RECT client {};
  const HWND window = winId();
  // No window, or a failed query, gives a default-constructed size.
  if (window == nullptr || !GetClientRect(window, &client)) return KsSize();
  return KsSize(client.right - client.left, client.bottom - client.top);
}

HWND KsWindow::winId() const { return m_native != nullptr ? m_native->handle() : nullptr; }

void KsWindow::destroy() {
  // The usual destruction signals follow; a later show makes a new window.
  if (const HWND window = winId()) DestroyWindow(window);
}

void KsWindow::setOwnerItem(KsRttiObject* item) {
  m_ownerItem = item;
  if (m_native != nullptr) m_native->setOwnerItem(item);
}

void KsWindow::invalidate(const KsRect& rect) {
  if (m_native != nullptr) m_native->adapter().invalidate(rect);
}
