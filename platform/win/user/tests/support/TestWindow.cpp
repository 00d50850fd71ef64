/*
 * Registers one shared window class, then gives each TestWindow its own procedure by storing the
 * object in GWLP_USERDATA and swapping GWLP_WNDPROC after creation. Messages handled during
 * CreateWindowExW therefore reach DefWindowProcW and are not recorded.
 */
#include "support/TestWindow.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <mutex>

namespace user_testing {

namespace {

constexpr const char16_t* kClassName = u"QueueTestWindow";

void RegisterOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSEXW windowClass {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcW;  // replaced per window below
    windowClass.lpszClassName = kClassName;
    RegisterClassExW(&windowClass);
  });
}

}  // namespace

// The kernel's thread id from gettid, which is what gets recorded with each message.
DWORD ThisThreadId() { return static_cast<DWORD>(syscall(SYS_gettid)); }

std::thread PostLater(HWND window, UINT message, int delayMilliseconds) {
  return std::thread([=] {
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMilliseconds));
    PostMessageW(window, message, 0, 0);
  });
}

TestWindow::TestWindow() {
  RegisterOnce();
  m_handle = CreateWindowExW(0, kClassName, nullptr, 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  SetWindowLongPtrW(m_handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // Installed after GWLP_USERDATA is set, so the first message Proc gets already finds the object.
  SetWindowLongPtrW(m_handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TestWindow::Proc));
}

TestWindow::~TestWindow() {
  // A window the test has already destroyed is skipped.
  if (IsWindow(m_handle)) DestroyWindow(m_handle);
}

LRESULT TestWindow::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<TestWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  self->m_received.push_back({window, message, wParam, ThisThreadId()});
  if (message < WM_USER) return DefWindowProcW(window, message, wParam, lParam);
  if (self->onUserMessage) self->onUserMessage(message);
  // Example: WM_USER + 3 returns 30, after the hook has run.
  return static_cast<LRESULT>(message - WM_USER) * 10;
}

}  // namespace user_testing
