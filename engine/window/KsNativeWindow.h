#pragma once
// The Win32 window behind a KsWindow: window class "DUI_HOST_WINDOW", its procedure and the
// adapter that gets its messages. WM_CREATE and WM_DESTROY raise `created` and `destroyed`,
// WM_NCDESTROY raises `finalMessage`; every other message goes to the adapter and then, unhandled,
// to DefWindowProcW. The object is made with `new` and deletes itself after WM_NCDESTROY, once the
// outermost message of its window has returned (a window destroyed from inside one of its own
// messages keeps its object until that message is done). Lives on the user-interface thread.

#include "base/WinTypes.h"
#include "core/KsSignal.h"
#include "core/KsString.h"
#include "window/KsWindowAdapter.h"

class KsRttiObject;
class KsWindow;

class KsNativeWindow {
 public:
  // The window's styles: popup with a system menu, thick frame and both boxes; shown in the task
  // bar, layered.
  static constexpr DWORD kStyle = 0x800F0000;
  static constexpr DWORD kExStyle = 0x000C0000;

  explicit KsNativeWindow(KsWindow* owner);
  KsNativeWindow(const KsNativeWindow&) = delete;
  KsNativeWindow& operator=(const KsNativeWindow&) = delete;

  // Creates the window (no parent, no title, default styles and rectangle). False when it could not
  // be made; the object may then already be gone (a window refused in WM_CREATE is destroyed).
  bool create();
  HWND handle() const { return m_handle; }

  KsSignal<> created;
  KsSignal<> destroyed;
  KsSignal<> finalMessage;

  KsWindow* owner() const { return m_owner; }
  void clearOwner() { m_owner = nullptr; }
  KsRttiObject* ownerItem() const { return m_ownerItem; }
  void setOwnerItem(KsRttiObject* item);
  const KsString& title() const { return m_title; }
  void setTitle(const KsString& title) { m_title = title; }
  KsWindowAdapter& adapter() { return m_adapter; }

 private:
  ~KsNativeWindow() = default;  // only through its final message, or by its owner before create()
  friend class KsWindow;

  static LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

  HWND m_handle = nullptr;
  KsWindow* m_owner;
  KsRttiObject* m_ownerItem = nullptr;
  KsString m_title;
  KsWindowAdapter m_adapter;
  int m_messageDepth = 0;
  bool m_finalMessageSeen = false;
};
