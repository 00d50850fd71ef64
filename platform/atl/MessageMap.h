#pragma once
// ATL's message map: an object that may handle a window's messages. Message maps are numbered; the
// default one is 0.

#include "base/WinTypes.h"

namespace ATL {

// The slot order is part of the interface.
class CMessageMap {
 public:
  // TRUE when the message was handled; `result` is then the message's result.
  virtual BOOL ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                    DWORD messageMapId) = 0;

 protected:
  ~CMessageMap() = default;
};

}  // namespace ATL
