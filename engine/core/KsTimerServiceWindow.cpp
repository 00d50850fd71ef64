/*
 * Implements the service behind KsTimer: one hidden popup window receives WM_TIMER for the running
 * timers. The window is made on the first start and destroyed once no timer remains. A
 * copy-on-write map from timer id to KsTimer joins the ids that SetTimer returns to their timers.
 * WindowProc looks each tick's id up and emits that timer's timeout.
 */
#include "core/KsTimerServiceWindow.h"

#include "core/KsDebug.h"
#include "core/KsTimer.h"
#include "user/MessageQueue.h"
#include "user/Window.h"

namespace {

constexpr const char16_t* kClassName = u"KsTimerServiceWindow";

bool RegisterServiceClass(WNDPROC procedure) {
  // The class is registered once per process, with the procedure given on the first call; a failed
  // registration is remembered and never retried.
  static const ATOM atom = [procedure] {
    WNDCLASSEXW windowClass {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    windowClass.lpfnWndProc = procedure;
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_WINDOW + 1));
    windowClass.lpszClassName = kClassName;
    return RegisterClassExW(&windowClass);
  }();
  return atom != 0;
}

}  // namespace

KsTimerServiceWindow::~KsTimerServiceWindow() {
  m_timers.edit().clear();
  if (m_window != nullptr) DestroyWindow(m_window);
}

int KsTimerServiceWindow::startTimer(KsTimer* timer, int milliseconds) {
  if (m_window == nullptr && !createWindow()) return 0;
  const int id = nextFreeId();
  const UINT_PTR result = SetTimer(m_window, static_cast<UINT_PTR>(id), static_cast<UINT>(milliseconds), nullptr);
  if (result == 0) {
    // Keeping a failed timer under id 0 would let a second failure replace the first in the map.
    destroyWindowWhenIdle();
    return 0;
  }
  m_timers.edit()[static_cast<int>(result)] = timer;
  return static_cast<int>(result);
}

void KsTimerServiceWindow::killTimer(int id) {
  m_timers.edit().erase(id);
  if (m_window != nullptr) KillTimer(m_window, static_cast<UINT_PTR>(id));
  destroyWindowWhenIdle();
}

// Ids start at m_nextId and skip those in use, and m_nextId moves past the one returned, so a
// freed id is not handed out again at once.
int KsTimerServiceWindow::nextFreeId() {
  int id = m_nextId;
  while (m_timers->count(id) != 0) ++id;
  m_nextId = id + 1;
  return id;
}

bool KsTimerServiceWindow::createWindow() {
  if (RegisterServiceClass(&KsTimerServiceWindow::WindowProc)) {
    m_window = CreateWindowExW(0, kClassName, nullptr, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  }
  if (m_window == nullptr) KsDebug(0) << "KsTimerServiceWindow - the hidden timer window could not be made";
  return m_window != nullptr;
}

void KsTimerServiceWindow::destroyWindowWhenIdle() {
  if (!m_timers->empty() || m_window == nullptr) return;
  // m_window is cleared before DestroyWindow, so the next startTimer finds no window and makes a
  // new one.
  const HWND window = m_window;
  m_window = nullptr;
  DestroyWindow(window);
}

LRESULT KsTimerServiceWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER: {
      // This uses existing() rather than instance(), so a tick after the at-exit destruction makes
      // no new service.
      KsTimerServiceWindow* service = existing();
      if (service == nullptr) return 0;
      const auto found = service->m_timers->find(static_cast<int>(wParam));
      // The timer may stop or delete itself (or the service its window) in its slots: touch nothing
      // of it afterwards.
      if (found != service->m_timers->end()) found->second->timeout.emit();
      return 0;
    }
    case WM_DESTROY: return 1;
    case WM_NCDESTROY: return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
  }
}
