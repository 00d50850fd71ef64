#pragma once
// The control's own window, a child of its container's window: window class "Shell Embedding".
// Its procedure hands what happens to the window to the control.

#include "base/WinTypes.h"
#include "user/Messages.h"

namespace webcontrol {

class ControlWindow {
 public:
  class Client {
   public:
    // Every message of the window while the client is attached; false leaves it to the default.
    virtual bool windowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) = 0;
    // The window is going away; the client is detached after this.
    virtual void windowDestroyed() = 0;

   protected:
    ~Client() = default;
  };

  // A visible child of `parent` at `position`, or null.
  static HWND Create(HWND parent, const RECT& position, Client& client);
};

}  // namespace webcontrol
