#pragma once
// ATL's window implementation: CWindowImpl<T> registers T's window class once, creates windows of
// it and sends their messages to T's message map (ProcessWindowMessage, map 0); what the map does
// not handle goes to DefWindowProcW. Where ATL keeps a thunk per window, a process-wide table binds
// each window to its object from WM_NCCREATE to WM_NCDESTROY; an object that dies first lets go of
// its window, whose later messages then get the default handling. Windows and objects live on the
// thread that made them.

#include "atl/MessageMap.h"
#include "atl/Window.h"
#include "user/Cursors.h"
#include "user/Window.h"

namespace ATL {

// What a window class is registered with.
struct CWndClassInfo {
  LPCWSTR className;
  UINT style;
  HBRUSH background;
  WORD cursorId;  // a system cursor (IDC_*)
};

// Declares the window class of a CWindowImpl subclass: its name, class styles and background brush.
#define DECLARE_WND_CLASS_EX(name, style, background)                                                    \
  static const ::ATL::CWndClassInfo& GetWndClassInfo() {                                               \
    static const ::ATL::CWndClassInfo info {name, style, reinterpret_cast<HBRUSH>(background), IDC_ARROW}; \
    return info;                                                                                         \
  }

namespace thunks {

// Registers the class on first use; false when it cannot be registered.
bool RegisterClassOnce(const CWndClassInfo& info, WNDPROC procedure);
void Bind(HWND window, CMessageMap* object);
// The window's object, or null once it let go.
CMessageMap* Find(HWND window);
void Unbind(HWND window);
// Every window the object is bound to lets go of it.
void UnbindObject(const CMessageMap* object);

}  // namespace thunks

template <class TBase = CWindow>
class CWindowImplRoot : public TBase, public CMessageMap {
 public:
  virtual ~CWindowImplRoot() { thunks::UnbindObject(this); }
};

template <class T, class TBase = CWindow>
class CWindowImpl : public CWindowImplRoot<TBase> {
 public:
  // A null rectangle gives the default one (CW_USEDEFAULT); `id` is the control id of a child.
  HWND Create(HWND parent, const RECT* rect = nullptr, LPCWSTR name = nullptr, DWORD style = 0, DWORD exStyle = 0,
              UINT id = 0) {
    if (!thunks::RegisterClassOnce(T::GetWndClassInfo(), &CWindowImpl::WindowProc)) return nullptr;
    const RECT area = rect != nullptr ? *rect : RECT {CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT};
    const int width = rect != nullptr ? area.right - area.left : CW_USEDEFAULT;
    const int height = rect != nullptr ? area.bottom - area.top : CW_USEDEFAULT;
    return CreateWindowExW(exStyle, T::GetWndClassInfo().className, name, style, area.left, area.top, width, height,
                           parent, reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), nullptr,
                           static_cast<CMessageMap*>(this));
  }

  static LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      auto* object = static_cast<CMessageMap*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
      thunks::Bind(window, object);
      static_cast<CWindowImpl*>(object)->m_hWnd = window;
    }
    CMessageMap* object = thunks::Find(window);
    if (object == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
      // The last message: the object may be deleted while it handles it.
      thunks::Unbind(window);
      static_cast<CWindowImpl*>(object)->m_hWnd = nullptr;
    }
    LRESULT result = 0;
    if (object->ProcessWindowMessage(window, message, wParam, lParam, result, 0)) return result;
    return DefWindowProcW(window, message, wParam, lParam);
  }
};

}  // namespace ATL
