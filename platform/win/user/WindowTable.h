#pragma once
// The process's windows and window classes. Handles are ids from a table, not pointers, so a stale
// handle is recognised and never reaches freed memory. Internal to the window system.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/WinTypes.h"
#include "user/Window.h"

namespace winport {

class ThreadQueue;
class WindowSurface;

struct WindowClass {
  ATOM atom = 0;
  std::u16string name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int windowExtraBytes = 0;
  HINSTANCE instance = nullptr;
  HBRUSH background = nullptr;
  mutable std::atomic<HCURSOR> cursor {nullptr};
};

// Fields that other threads may read are changed only under the table's lock (see WindowTable).
// The owning thread alone changes a window's geometry, state and surface.
struct WindowData {
  HWND handle = nullptr;
  std::shared_ptr<const WindowClass> windowClass;
  std::shared_ptr<ThreadQueue> queue;  // of the owning thread
  DWORD threadId = 0;
  HWND parent = nullptr;               // the parent of a WS_CHILD window, else the owner
  std::vector<HWND> children;
  WNDPROC proc = nullptr;
  LONG_PTR style = 0;                  // WS_VISIBLE, WS_MINIMIZE, WS_MAXIMIZE, WS_DISABLED are state
  LONG_PTR exStyle = 0;
  LONG_PTR id = 0;
  LONG_PTR userData = 0;
  HINSTANCE instance = nullptr;
  std::vector<LONG_PTR> extra;         // the class's extra bytes, in pointer-sized slots
  bool destroying = false;
  bool inputMethodOff = false;         // ImmAssociateContext took its input context away

  RECT rect {};                        // screen coordinates; a child's in its parent's client ones
  RECT restoreRect {};                 // the rectangle to come back to while minimised or maximised
  std::u16string text;
  RECT updateRect {};                  // bounding rectangle of the update region; empty when none
  bool erasePending = false;
  bool eraseUnanswered = false;        // WM_ERASEBKGND answered 0: BeginPaint reports fErase
  HICON bigIcon = nullptr;
  HICON smallIcon = nullptr;
  std::shared_ptr<WindowSurface> surface;  // made on first use
};

class WindowTable {
 public:
  static WindowTable& instance();

  ATOM registerClass(const WNDCLASSEXW& windowClass);
  bool unregisterClass(LPCWSTR className);
  std::shared_ptr<const WindowClass> findClass(LPCWSTR className) const;

  // Gives the prepared record its handle and publishes it: the window exists from here on.
  HWND add(const std::shared_ptr<WindowData>& data);
  void remove(HWND window);
  std::shared_ptr<WindowData> find(HWND window) const;

  // A copy of the window's record taken under the lock; nothing for an unknown window.
  std::optional<WindowData> snapshot(HWND window) const;
  // Runs `change` on the record under the lock; false for an unknown window.
  bool update(HWND window, const std::function<void(WindowData&)>& change);

  // The window procedure as it is now; null for an unknown window.
  WNDPROC procOf(HWND window) const;
  bool getLong(HWND window, int index, LONG_PTR* value) const;
  bool setLong(HWND window, int index, LONG_PTR value, LONG_PTR* previous);
  std::vector<HWND> childrenOf(HWND window) const;

  // Stacking of top-level windows, topmost first. Windows with WS_EX_TOPMOST stay above the others:
  // each group is raised to its own top and lowered to its own bottom.
  void raise(HWND window);
  void lower(HWND window);
  std::vector<HWND> topLevelsInZOrder() const;

 private:
  WindowTable() = default;
  static LONG_PTR* field(WindowData& data, int index);
  std::shared_ptr<const WindowClass> findClassLocked(LPCWSTR className) const;
  bool isTopmostLocked(HWND window) const;
  // Where the window's group begins and ends in the stacking order.
  std::size_t topOfGroupLocked(HWND window) const;
  std::size_t bottomOfGroupLocked(HWND window) const;

  mutable std::mutex m_lock;
  std::map<std::u16string, std::shared_ptr<const WindowClass>> m_classes;  // by name folded to lower case
  std::unordered_map<HWND, std::shared_ptr<WindowData>> m_windows;
  std::vector<HWND> m_zOrder;
  ATOM m_nextAtom = 0xC000;
  std::uintptr_t m_nextHandle = 0x10000;
};

// A copy of the window's record when it exists and belongs to the calling thread; otherwise nothing,
// with the last error ERROR_INVALID_WINDOW_HANDLE or ERROR_ACCESS_DENIED.
std::optional<WindowData> OwnWindow(HWND window);

// Calls the window's procedure on the calling thread; 0 for an unknown window.
LRESULT CallWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

inline bool IsRectEmptyArea(const RECT& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }

}  // namespace winport
