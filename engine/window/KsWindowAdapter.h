#pragma once
// The native window's message adapter, for now a stand-in: it records what it is attached to and
// hands every message to a hook that tests may set; it produces no events and paints nothing.
// Messages the hook leaves go to DefWindowProcW. Lives on the user-interface thread.

#include <functional>

#include "base/WinTypes.h"
#include "gdi/Gdi.h"
#include "scene/KsGeometry.h"

class KsRttiObject;
class KsWindow;

class KsWindowAdapter {
 public:
  // Sees every message of every adapter; true when it handled the message, with the result set.
  using MessageHook = std::function<bool(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)>;
  static void setMessageHookForTesting(MessageHook hook);

  void attach(KsWindow* window, HWND handle, KsRttiObject* owner);
  // No more events to the owner, and no more calls into the KsWindow (it is being destroyed).
  void clearOwner();
  void setOwnerItem(KsRttiObject* owner) { m_owner = owner; }

  bool attached() const { return m_attached; }
  KsWindow* window() const { return m_window; }
  KsRttiObject* ownerItem() const { return m_owner; }

  void onShow(int showCommand);
  // Invalidates the rectangle (inclusive edges) of the window; an invalid rectangle the whole of it.
  void invalidate(const KsRect& rect);
  void paint(HDC dc, const RECT* updateRect);
  // True when handled, with the result set.
  bool processMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

 private:
  bool m_attached = false;
  KsWindow* m_window = nullptr;
  HWND m_handle = nullptr;
  KsRttiObject* m_owner = nullptr;
};
