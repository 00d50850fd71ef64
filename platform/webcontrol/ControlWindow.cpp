/*
 * Registers the "Shell Embedding" class and makes a child window whose procedure forwards each
 * message to the Client given at creation, kept in the window's user data.
 */
#include "ControlWindow.h"

#include "user/Window.h"

namespace webcontrol {

namespace {

constexpr char16_t kClassName[] = u"Shell Embedding";

ControlWindow::Client* ClientOf(HWND window) {
  return reinterpret_cast<ControlWindow::Client*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    // The pointer is the last argument CreateWindowExW got; messages that arrive before
    // WM_NCCREATE find no client and go to the default procedure.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  ControlWindow::Client* client = ClientOf(window);
  if (client == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_DESTROY) {
    // Detached before windowDestroyed is called, so later messages such as WM_NCDESTROY reach only
    // the default procedure.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    client->windowDestroyed();
    return 0;
  }
  LRESULT result = 0;
  if (client->windowMessage(window, message, wParam, lParam, &result)) return result;
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

HWND ControlWindow::Create(HWND parent, const RECT& position, Client& client) {
  if (winport::EnsureWindowClass(kClassName, WindowProc, CS_DBLCLKS) == 0) return nullptr;
  // A RECT of {10,20,110,70} gives a window at 10,20 sized 100 x 50.
  return CreateWindowExW(0, kClassName, u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, position.left, position.top,
                         position.right - position.left, position.bottom - position.top, parent, nullptr, nullptr,
                         &client);
}

}  // namespace webcontrol
