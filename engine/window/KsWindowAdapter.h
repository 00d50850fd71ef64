#pragma once
// Sits inside every native window: turns its Win32 messages into engine events for the window's
// owner (a view) and paints the window. The whole window is drawn by the engine into a back buffer
// as large as the client area, then copied to the screen with UpdateLayeredWindow (a layered
// window) or BitBlt. The window has no non-client area of its own: the frame is drawn by the
// engine and found by the hit test. Lives on the user-interface thread.

#include <functional>

#include "base/WinTypes.h"
#include "core/KsRttiObject.h"
#include "gdi/Gdi.h"
#include "paint/KsMemoryPaintDevice.h"
#include "scene/KsGeometry.h"

class KsEvent;
class KsGraphicsView;
class KsMouseEvent;
class KsWindow;

class KsWindowAdapter : public KsRttiObject {
 public:
  // Sees every message of every adapter first; true when it handled the message, with the result set.
  using MessageHook = std::function<bool(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)>;
  static void setMessageHookForTesting(MessageHook hook);

  static const ClassRecord* staticClassRecord();

  KsWindowAdapter() = default;
  const ClassRecord* classRecord() const override;
  ~KsWindowAdapter() override;

  void attach(KsWindow* window, HWND handle, KsRttiObject* owner);
  // No more events to the owner, and no more calls into the KsWindow (it is being destroyed).
  void clearOwner();
  void setOwnerItem(KsRttiObject* owner) { m_owner = owner; }

  bool attached() const { return m_attached; }
  KsWindow* window() const { return m_window; }
  KsRttiObject* ownerItem() const { return m_owner; }
  // The back buffer the window is drawn into.
  KsMemoryPaintDevice& device() { return m_device; }
  // A copy of the latest press, release, double click, move or wheel event; null before the first.
  const KsMouseEvent* lastMouseEvent() const { return m_lastMouseEvent; }

  void onShow(int showCommand);
  // Erases the rectangle (inclusive edges) of the buffer and invalidates it in the window; an
  // invalid rectangle stands for the whole window.
  void invalidate(const KsRect& rect);
  // Draws the window through its owner and shows the buffer; nothing while not attached, for a
  // minimised window, or an empty buffer.
  void paint(HDC dc, const RECT* updateRect);
  // True when handled (DefWindowProcW is then not called), with the result set.
  bool processMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

 private:
  // Sends the event to the owner view, when there is one.
  void send(KsEvent* event);
  KsGraphicsView* ownerView() const;
  // A mouse event from a message: client messages carry client points, non-client ones screen points.
  template <typename Event>
  void sendMouse(HWND window, LPARAM lParam, int button, bool nonClient, std::uintptr_t data = 0);
  void fillMouseEvent(KsMouseEvent* event, HWND window, LPARAM lParam, int button, bool nonClient,
                      std::uintptr_t data) const;
  void sendMouseEvent(KsMouseEvent* event);
  void keep(const KsMouseEvent& event);
  void onSize(HWND window, WPARAM wParam, LPARAM lParam);
  void onMove(HWND window, LPARAM lParam);
  LRESULT onHitTest(HWND window, LPARAM lParam);
  bool onGetText(WPARAM wParam, LPARAM lParam, LRESULT* result);
  // The frame window's IAccessible for OBJID_CLIENT, handed over as an LresultFromObject token.
  bool onGetObject(WPARAM wParam, LPARAM lParam, LRESULT* result);
  void onWheel(HWND window, WPARAM wParam, LPARAM lParam);
  void onNonClientMove(HWND window, LPARAM lParam);
  // Sends the release of a pending non-client press at the point; false when none is pending.
  bool endNonClientPress(HWND window, LPARAM lParam, bool nonClient);
  template <typename Event>
  bool sendCommand(WPARAM wParam, LPARAM lParam, LRESULT* result);
  void readLayered(HWND window);

  bool m_attached = false;
  KsMemoryPaintDevice m_device;
  KsWindow* m_window = nullptr;
  HWND m_handle = nullptr;
  KsRttiObject* m_owner = nullptr;
  KsMouseEvent* m_lastMouseEvent = nullptr;  // owned
  bool m_layered = false;
  bool m_ncLeftDown = false;
  bool m_ncRightDown = false;
  bool m_ncToClientPending = false;
};
