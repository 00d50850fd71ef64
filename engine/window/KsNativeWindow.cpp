/*
 * Creates the engine's host window and routes its messages to the object that made it.
 * RegisterWindowClass registers the class once; create() publishes the object in t_creating, and
 * WindowProc stores its address in the window's extra bytes at the first message, after which
 * every message goes to handleMessage. handleMessage raises the three signals, passes the other
 * messages to the adapter and counts nested messages, so the object deletes itself only after
 * WM_NCDESTROY, once the outermost message has returned.
 */
#include "window/KsNativeWindow.h"

#include "user/Cursors.h"
#include "user/Window.h"

namespace {

constexpr const char16_t* kClassName = u"DUI_HOST_WINDOW";
// The object's address lives in the window's extra bytes, from its first message on.
constexpr int kObjectSlot = 0;

// The object whose window is being created on this thread: its first messages (WM_GETMINMAXINFO
// comes before WM_NCCREATE) find it here.
thread_local KsNativeWindow* t_creating = nullptr;

bool RegisterWindowClass(WNDPROC procedure) {
  // Runs once per process: every later call returns the first registration's result, whatever
  // procedure it passes. The extra bytes hold one LONG_PTR, the object's address.
  static const ATOM atom = [procedure] {
    WNDCLASSEXW windowClass {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    windowClass.lpfnWndProc = procedure;
    windowClass.cbWndExtra = sizeof(LONG_PTR);
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_WINDOW + 1));
    windowClass.lpszClassName = kClassName;
    return RegisterClassExW(&windowClass);
  }();
  return atom != 0;
}

}  // namespace

KsNativeWindow::KsNativeWindow(KsWindow* owner) : m_owner(owner) {}

bool KsNativeWindow::create() {
  // A window that already exists makes this a no-op that reports success.
  if (m_handle != nullptr) return true;
  if (!RegisterWindowClass(&KsNativeWindow::WindowProc)) return false;
  // Cleared again after the call, so the next window made on this thread cannot claim this object.
  t_creating = this;
  const HWND window = CreateWindowExW(kExStyle, kClassName, nullptr, kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                      CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
  t_creating = nullptr;
  return window != nullptr;
}

void KsNativeWindow::setOwnerItem(KsRttiObject* item) {
  m_ownerItem = item;
  if (m_adapter.attached()) m_adapter.setOwnerItem(item);
}

LRESULT KsNativeWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<KsNativeWindow*>(GetWindowLongPtrW(window, kObjectSlot));
  // Only the first message of a window made by create() claims the pending object; a window that
  // never got one is left to the default procedure.
  if (self == nullptr && t_creating != nullptr) {
    self = t_creating;
    t_creating = nullptr;
    self->m_handle = window;
    SetWindowLongPtrW(window, kObjectSlot, reinterpret_cast<LONG_PTR>(self));
  }
  if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  return self->handleMessage(message, wParam, lParam);
}

LRESULT KsNativeWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND window = m_handle;
  // A message sent while another of this window's messages is being handled raises the depth to 2
  // or more.
  ++m_messageDepth;
  LRESULT result = 0;
  switch (message) {
    case WM_CREATE:
      created.emit();
      break;
    case WM_DESTROY:
      destroyed.emit();
      result = 1;
      break;
    case WM_NCDESTROY:
      m_finalMessageSeen = true;
      finalMessage.emit();
      if (!m_adapter.processMessage(window, message, wParam, lParam, &result)) {
        result = DefWindowProcW(window, message, wParam, lParam);
      }
      // The slot and handle are cleared before the object goes, so handle() reports null from here
      // on.
      SetWindowLongPtrW(window, kObjectSlot, 0);
      m_handle = nullptr;
      break;
    default:
      if (!m_adapter.processMessage(window, message, wParam, lParam, &result)) {
        result = DefWindowProcW(window, message, wParam, lParam);
      }
      break;
  }
  --m_messageDepth;
  // The final message has been seen and the outermost message of the window is done.
  if (m_finalMessageSeen && m_messageDepth == 0) delete this;
  return result;
}
