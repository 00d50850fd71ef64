#pragma once
// IOleWindow: the window an OLE object lives in. The in-place interfaces of an embedded control
// build on it, and accessible objects answer it of their own; its one home, with its id.

#include "base/WinTypes.h"
#include "com/Unknown.h"

inline constexpr IID IID_IOleWindow {0x00000114, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The slot order is part of the interface.
struct IOleWindow : IUnknown {
  virtual HRESULT GetWindow(HWND* window) = 0;
  virtual HRESULT ContextSensitiveHelp(BOOL enterMode) = 0;

 protected:
  ~IOleWindow() = default;
};
