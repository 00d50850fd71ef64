#include "user/Window.h"

#include <unistd.h>

#include "base/ErrorCodes.h"
#include "base/LastError.h"
#include "user/ThreadQueue.h"
#include "user/WindowTable.h"

using winport::CallWindow;
using winport::CurrentThreadId;
using winport::ThreadQueue;
using winport::WindowData;
using winport::WindowTable;

namespace {

void SendDestroy(HWND window) {
  CallWindow(window, WM_DESTROY, 0, 0);
  for (HWND child : WindowTable::instance().childrenOf(window)) SendDestroy(child);
}

void FinishDestroy(HWND window) {
  for (HWND child : WindowTable::instance().childrenOf(window)) FinishDestroy(child);
  ThreadQueue::current()->killWindowTimers(window);
  CallWindow(window, WM_NCDESTROY, 0, 0);
  WindowTable::instance().remove(window);
}

}  // namespace

ATOM RegisterClassExW(const WNDCLASSEXW* windowClass) {
  if (windowClass == nullptr || windowClass->cbSize != sizeof(WNDCLASSEXW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return WindowTable::instance().registerClass(*windowClass);
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) { return WindowTable::instance().unregisterClass(className); }

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  WindowTable& table = WindowTable::instance();
  std::shared_ptr<const winport::WindowClass> windowClass = table.findClass(className);
  if (windowClass == nullptr) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return nullptr;
  }
  if (parent != nullptr && !IsWindow(parent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }

  auto data = std::make_shared<WindowData>();
  data->queue = ThreadQueue::current();
  data->threadId = CurrentThreadId();
  data->parent = parent;
  data->proc = windowClass->proc;
  data->style = style;
  data->exStyle = exStyle;
  data->id = reinterpret_cast<LONG_PTR>(menu);
  data->instance = instance;
  data->extra.resize((static_cast<std::size_t>(windowClass->windowExtraBytes) + sizeof(LONG_PTR) - 1) /
                     sizeof(LONG_PTR));
  data->windowClass = windowClass;
  const HWND window = table.add(data);

  CREATESTRUCTW create {param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style), windowName,
                        className, exStyle};
  if (!CallWindow(window, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) {
    data->destroying = true;
    FinishDestroy(window);
    return nullptr;
  }
  if (CallWindow(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    DestroyWindow(window);
    return nullptr;
  }
  return window;
}

BOOL DestroyWindow(HWND window) {
  const std::shared_ptr<WindowData> data = WindowTable::instance().find(window);
  if (data == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (data->threadId != CurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (data->destroying) return TRUE;  // asked again from inside its own destruction
  data->destroying = true;
  SendDestroy(window);
  FinishDestroy(window);
  return TRUE;
}

BOOL IsWindow(HWND window) { return window != nullptr && WindowTable::instance().find(window) != nullptr; }

HWND GetParent(HWND window) {
  LONG_PTR parent = 0;
  return WindowTable::instance().getLong(window, GWLP_HWNDPARENT, &parent) ? reinterpret_cast<HWND>(parent) : nullptr;
}

DWORD GetWindowThreadProcessId(HWND window, DWORD* processId) {
  const std::shared_ptr<WindowData> data = WindowTable::instance().find(window);
  if (data == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (processId != nullptr) *processId = static_cast<DWORD>(getpid());
  return data->threadId;
}

LONG_PTR GetWindowLongPtrW(HWND window, int index) {
  LONG_PTR value = 0;
  return WindowTable::instance().getLong(window, index, &value) ? value : 0;
}

LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
  LONG_PTR previous = 0;
  return WindowTable::instance().setLong(window, index, value, &previous) ? previous : 0;
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE: DestroyWindow(window); return 0;
    default: return 0;
  }
}
