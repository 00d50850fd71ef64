/*
 * Implements window classes and windows on top of the shared WindowTable, which maps each handle
 * to its WindowData: owning thread and queue, styles, rectangles, text and extra slots. Creation
 * fills that data, adds it to the table and then sends the creation messages, checking IsWindow
 * after each one because a handler may destroy the window. Destruction runs in three passes:
 * MarkDying over the whole tree, SendDestroy from the top down, then FinishDestroy from the bottom
 * up. OnOwnerThread carries each child's part of that work to the child's own thread. Long values,
 * text and the enabled state are read and changed through the table, and changes the window should
 * hear of are sent to it as messages.
 */
#include "user/Window.h"

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <mutex>

#include "base/ErrorCodes.h"
#include "base/LastError.h"
#include "user/Activation.h"
#include "user/Input.h"
#include "user/MessageQueue.h"
#include "user/MinMaxInfo.h"
#include "user/Screens.h"
#include "user/Placement.h"
#include "user/ThreadQueue.h"
#include "user/WindowLimits.h"
#include "user/WindowPresenter.h"
#include "user/WindowTable.h"
#include "user/WindowTree.h"

using winport::CallWindow;
using winport::CurrentThreadId;
using winport::ThreadQueue;
using winport::WindowData;
using winport::WindowTable;

namespace {

// Marking the whole tree first keeps a window whose WM_DESTROY handler destroys it (or a child of
// its) from being destroyed twice.
void MarkDying(HWND window) {
  WindowTable::instance().update(window, [](WindowData& data) { data.destroying = true; });
  for (HWND child : WindowTable::instance().childrenOf(window)) MarkDying(child);
}

// Runs the work for a child window on the thread that owns it: here when that is this thread (or
// the owner has ended), else sent to the owner, which runs it while this thread waits. A window's
// procedure, its timers and its thread's input state belong to its own thread.
void OnOwnerThread(HWND window, const std::function<void()>& work) {
  const std::shared_ptr<WindowData> data = WindowTable::instance().find(window);
  // A handle already gone from the table has no owner left, so the work is skipped entirely.
  if (data == nullptr) return;
  // When the owner is another live thread, runOnOwner has already run the work there, and false
  // comes back only when nothing ran. So the work runs here only for this thread's own window or
  // an ended owner, and it never runs twice.
  if (data->threadId == CurrentThreadId() || !data->queue->runOnOwner(work)) work();
}

void SendDestroy(HWND window) {
  // The parent gets WM_DESTROY before any child does, so the parent's handler still finds its
  // children in the table.
  CallWindow(window, WM_DESTROY, 0, 0);
  // The destroying thread's id is captured so that the lambda can tell whether it is running on
  // another thread.
  const DWORD thread = CurrentThreadId();
  for (HWND child : WindowTable::instance().childrenOf(window)) {
    OnOwnerThread(child, [child, thread] {
      // Only for a child owned by another thread: that thread drops the child from its own input
      // state. A child owned by this thread skips this call.
      if (CurrentThreadId() != thread) winport::ForgetInputWindows(child);
      // Recursion continues from the child's owner thread, so each grandchild is in turn run on
      // its own owner.
      SendDestroy(child);
    });
  }
}

void FinishDestroy(HWND window) {
  // Children finish first, each on its own thread. WM_NCDESTROY therefore reaches the deepest
  // windows before their parents, and a parent leaves the table after all its children.
  for (HWND child : WindowTable::instance().childrenOf(window)) {
    OnOwnerThread(child, [child] { FinishDestroy(child); });
  }
  // This is the calling thread's queue. Through OnOwnerThread that is the window's own queue while
  // its owner lives, and that queue holds the window's timers and input.
  const std::shared_ptr<ThreadQueue> queue = ThreadQueue::current();
  queue->killWindowTimers(window);
  queue->forgetWindow(window);
  // Timers and queued input for the window are dropped before WM_NCDESTROY, so this queue produces
  // no WM_TIMER or input message for it from here on.
  CallWindow(window, WM_NCDESTROY, 0, 0);
  winport::WindowPresenter::destroyFor(window);
  // The table entry goes last, so the handle stays valid through WM_NCDESTROY. destroyFor does
  // nothing off the GUI thread.
  WindowTable::instance().remove(window);
}

// Where CW_USEDEFAULT puts an overlapped window: the work area's corner, three quarters of its size.
// Any rectangle is brought within the window limits.
RECT DefaultRect(DWORD style, int x, int y, int width, int height) {
  // Overlapped here means neither WS_POPUP nor WS_CHILD, and only such windows take the work-area
  // defaults.
  const bool overlapped = (style & (WS_POPUP | WS_CHILD)) == 0;
  // Creating a window must not start the GUI application: only the screens known so far count.
  const std::vector<winport::ScreenInfo> screens = winport::Screens(false);
  // With no screen known yet, the work area is all zero, so an overlapped default window starts at
  // (0,0) with a size of 0 x 0.
  const RECT workArea = screens.empty() ? RECT {} : screens.front().available;
  // CW_USEDEFAULT in x decides both coordinates, and y is overwritten. In the same way, width
  // alone decides whether height is replaced.
  if (x == CW_USEDEFAULT) {
    x = overlapped ? workArea.left : 0;
    y = overlapped ? workArea.top : 0;
  }
  if (width == CW_USEDEFAULT) {
    // For example, a work area from (0,0) to (1920,1040) gives a window of 1440 x 780.
    width = overlapped ? (workArea.right - workArea.left) * 3 / 4 : 0;
    height = overlapped ? (workArea.bottom - workArea.top) * 3 / 4 : 0;
  }
  // Example: with a 1920 x 1080 virtual screen, an overlapped window asking for 4000 x 3000
  // becomes 1920 x 1080.
  return winport::LimitedWindowRect(winport::WindowSizeLimit(style), x, y, width, height);
}

// The class's cursor, the one class long value there is; null with the last error set otherwise.
std::atomic<HCURSOR>* ClassCursorOf(HWND window, int index) {
  const std::shared_ptr<WindowData> data = WindowTable::instance().find(window);
  // The window is checked before the index, so an unknown window reports
  // ERROR_INVALID_WINDOW_HANDLE whatever index was given.
  if (data == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (index != GCLP_HCURSOR) {
    SetLastError(ERROR_INVALID_INDEX);
    return nullptr;
  }
  // The cursor lives in the class object, so a change made through one window shows in every
  // window holding that same class object.
  return &data->windowClass->cursor;
}


}  // namespace

ATOM RegisterClassExW(const WNDCLASSEXW* windowClass) {
  // cbSize must match exactly. A null pointer or any other size fails with ERROR_INVALID_PARAMETER
  // and atom 0.
  if (windowClass == nullptr || windowClass->cbSize != sizeof(WNDCLASSEXW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return WindowTable::instance().registerClass(*windowClass);
}

// The instance is not passed on, so the name alone decides which class is removed.
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) { return WindowTable::instance().unregisterClass(className); }

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  WindowTable& table = WindowTable::instance();
  std::shared_ptr<const winport::WindowClass> windowClass = table.findClass(className);
  if (windowClass == nullptr) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return nullptr;
  }
  // A given parent must be a live window. Null means a window without a parent.
  if (parent != nullptr && !IsWindow(parent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }

  auto data = std::make_shared<WindowData>();
  // The window is bound to the creating thread's queue and id. DestroyWindow and OnOwnerThread
  // compare against threadId.
  data->queue = ThreadQueue::current();
  data->threadId = CurrentThreadId();
  data->parent = parent;
  data->proc = windowClass->proc;
  // Visibility and the minimised and maximised states are the window's state, set by showing it.
  data->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
  data->exStyle = exStyle;
  // The menu handle's bits become the control id, which GetDlgItem matches against.
  data->id = reinterpret_cast<LONG_PTR>(menu);
  data->instance = instance;
  // Extra bytes are rounded up to whole LONG_PTR slots. Where LONG_PTR is 8 bytes, 12 bytes give 2
  // slots and 0 bytes give none.
  data->extra.resize((static_cast<std::size_t>(windowClass->windowExtraBytes) + sizeof(LONG_PTR) - 1) /
                     sizeof(LONG_PTR));
  data->windowClass = windowClass;
  data->rect = DefaultRect(style, x, y, width, height);
  data->restoreRect = data->rect;
  if (windowName != nullptr) data->text = windowName;
  // From here on the handle is live. rect is copied so that every creation message carries the
  // rectangle computed here, even if a handler moves the window.
  const HWND window = table.add(data);
  const RECT rect = data->rect;

  // Only windows without the child style are asked for size limits, starting from
  // DefaultMinMaxInfo.
  if (!winport::IsChildStyle(style)) {
    MINMAXINFO limits = winport::DefaultMinMaxInfo();
    CallWindow(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  }
  // The fields follow CREATESTRUCTW's order: cy, cx, y, x. Height therefore comes before width and
  // top before left.
  CREATESTRUCTW create {param, instance, menu, parent, rect.bottom - rect.top, rect.right - rect.left, rect.top,
                        rect.left, static_cast<LONG>(style), windowName, className, exStyle};
  // When WM_NCCREATE answers 0, creation is undone without WM_DESTROY. The tree is marked and
  // finished directly, so the procedure sees only WM_NCDESTROY.
  if (!CallWindow(window, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) {
    MarkDying(window);
    FinishDestroy(window);
    return nullptr;
  }
  RECT proposed = rect;
  CallWindow(window, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&proposed));
  // When WM_CREATE answers -1, the window goes through DestroyWindow, so both WM_DESTROY and
  // WM_NCDESTROY reach the procedure.
  if (CallWindow(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    DestroyWindow(window);
    return nullptr;
  }
  // Each later step first checks that the previous handler left the window alive. A window
  // destroyed anywhere in this sequence makes the call return null.
  if (IsWindow(window)) {
    CallWindow(window, WM_SIZE, SIZE_RESTORED, winport::PackPoint(rect.right - rect.left, rect.bottom - rect.top));
  }
  if (IsWindow(window)) CallWindow(window, WM_MOVE, 0, winport::PackPoint(rect.left, rect.top));
  // WS_VISIBLE was stripped from the stored style, so ShowWindow is what records the shown state.
  if (IsWindow(window) && (style & WS_VISIBLE) != 0) ShowWindow(window, SW_SHOW);
  return IsWindow(window) ? window : nullptr;
}

ATOM winport::EnsureWindowClass(LPCWSTR name, WNDPROC procedure, UINT style) {
  // The function-local mutex makes lookup and registration one step for callers of this function,
  // so two first callers cannot both register the name.
  static std::mutex lock;
  std::lock_guard<std::mutex> hold(lock);
  // An existing class answers its atom even when it was registered with another procedure or
  // style.
  if (const std::shared_ptr<const winport::WindowClass> known = WindowTable::instance().findClass(name)) {
    return known->atom;
  }
  // Everything not set below stays zero: no extra bytes, cursor, icon or background.
  WNDCLASSEXW windowClass {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = style;
  windowClass.lpfnWndProc = procedure;
  windowClass.lpszClassName = name;
  return RegisterClassExW(&windowClass);
}

BOOL DestroyWindow(HWND window) {
  const std::shared_ptr<WindowData> data = WindowTable::instance().find(window);
  if (data == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // A window owned by another thread cannot be destroyed from here, even through a valid handle.
  if (data->threadId != CurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (data->destroying) return TRUE;  // asked again from inside its own destruction
  // A shown child leaves a hole in its top-level window's picture, drawn again once it is gone.
  const HWND top = winport::TopLevelOf(window);
  // The hole is measured before destruction, while the child is still in the table. For a
  // top-level window, or a hidden child, uncovered stays empty.
  const RECT uncovered = top != window && winport::IsShown(window) ? winport::VisibleRectInTopLevel(window) : RECT {};
  // The order is: mark the tree, drop the input references, send WM_DESTROY from the top down,
  // then WM_NCDESTROY from the bottom up.
  MarkDying(window);
  winport::ForgetInputWindows(window);
  SendDestroy(window);
  FinishDestroy(window);
  // An empty rectangle means there is nothing to redraw. find also answers null off the GUI
  // thread, so the repaint happens only on the GUI thread.
  if (!winport::IsRectEmptyArea(uncovered)) {
    if (winport::WindowPresenter* presenter = winport::WindowPresenter::find(top)) presenter->present(uncovered);
  }
  return TRUE;
}

BOOL IsWindow(HWND window) { return window != nullptr && WindowTable::instance().find(window) != nullptr; }

HWND GetParent(HWND window) {
  LONG_PTR parent = 0;
  // getLong fails for an unknown window, and the result is then null.
  return WindowTable::instance().getLong(window, GWLP_HWNDPARENT, &parent) ? reinterpret_cast<HWND>(parent) : nullptr;
}

HWND GetDlgItem(HWND parent, int id) {
  if (!IsWindow(parent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  for (HWND child : WindowTable::instance().childrenOf(parent)) {
    // snapshot returns a copy, so a child destroyed meanwhile yields no value and is skipped.
    const std::optional<WindowData> data = WindowTable::instance().snapshot(child);
    // Only windows with the child style count, in the order childrenOf lists them.
    if (data && winport::IsChildStyle(data->style) && data->id == id) return child;
  }
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

DWORD GetWindowThreadProcessId(HWND window, DWORD* processId) {
  const std::shared_ptr<WindowData> data = WindowTable::instance().find(window);
  if (data == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // Every window lives in this process, so the process id is the current process's.
  if (processId != nullptr) *processId = static_cast<DWORD>(getpid());
  return data->threadId;
}

LONG_PTR GetWindowLongPtrW(HWND window, int index) {
  LONG_PTR value = 0;
  // A failed lookup gives 0, which the value alone cannot tell apart from a stored 0.
  return WindowTable::instance().getLong(window, index, &value) ? value : 0;
}

LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
  LONG_PTR previous = 0;
  return WindowTable::instance().setLong(window, index, value, &previous) ? previous : 0;
}

ULONG_PTR GetClassLongPtrW(HWND window, int index) {
  const std::atomic<HCURSOR>* cursor = ClassCursorOf(window, index);
  // The load is atomic because another thread may change the class cursor at the same time.
  return cursor != nullptr ? reinterpret_cast<ULONG_PTR>(cursor->load()) : 0;
}

ULONG_PTR SetClassLongPtrW(HWND window, int index, LONG_PTR value) {
  std::atomic<HCURSOR>* cursor = ClassCursorOf(window, index);
  // exchange stores the new cursor and returns the previous one in a single step.
  return cursor != nullptr ? reinterpret_cast<ULONG_PTR>(cursor->exchange(reinterpret_cast<HCURSOR>(value))) : 0;
}

BOOL SetWindowTextW(HWND window, LPCWSTR text) {
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // The text goes through the window procedure, so its handler decides the outcome. A nonzero
  // result counts as success.
  return SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0 ? TRUE : FALSE;
}

BOOL EnableWindow(HWND window, BOOL enable) {
  bool wasDisabled = false;
  // The old state is read and the new one set inside the same update call, so wasDisabled is the
  // state just before this change.
  const bool found = WindowTable::instance().update(window, [&](WindowData& data) {
    wasDisabled = (data.style & WS_DISABLED) != 0;
    if (enable) {
      data.style &= ~static_cast<LONG_PTR>(WS_DISABLED);
    } else {
      data.style |= WS_DISABLED;
    }
  });
  if (!found) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Nothing changes when the state already matches. For example, disabling a disabled window makes
  // wasDisabled and !enable both true, so no WM_ENABLE is sent and the focus stays where it is.
  if (wasDisabled == !enable) return wasDisabled ? TRUE : FALSE;
  // A disabled window takes no keys: the focus leaves it (the focus is its own thread's).
  if (!enable && GetWindowThreadProcessId(window, nullptr) == CurrentThreadId()) {
    const HWND focus = GetFocus();
    if (focus != nullptr && winport::IsWithin(focus, window)) SetFocus(nullptr);
  }
  // Sent after the style and the focus have changed, so the handler sees the new state.
  SendMessageW(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND window) {
  // The answer comes from a copy, so the state may already have changed by the time the caller
  // uses it.
  const std::optional<WindowData> data = WindowTable::instance().snapshot(window);
  if (!data) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return (data->style & WS_DISABLED) == 0 ? TRUE : FALSE;
}
