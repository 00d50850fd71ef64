#pragma once
// ATL's CWindow: a window handle with the calls made on it. It owns nothing.

#include "base/WinTypes.h"
#include "user/Placement.h"
#include "user/Window.h"

namespace ATL {

class CWindow {
 public:
  CWindow(HWND window = nullptr) : m_hWnd(window) {}

  operator HWND() const { return m_hWnd; }

  BOOL IsWindow() const { return ::IsWindow(m_hWnd); }
  BOOL DestroyWindow() { return ::DestroyWindow(m_hWnd); }
  BOOL ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
  BOOL SetWindowPos(HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    return ::SetWindowPos(m_hWnd, insertAfter, x, y, width, height, flags);
  }

  HWND m_hWnd;
};

}  // namespace ATL
