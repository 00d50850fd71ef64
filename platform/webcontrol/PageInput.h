#pragma once
// Turns the window messages of the control's window into the Qt events of its page: mouse buttons,
// moves and the wheel, keys and characters, focus. A press also gives the window the focus, so that
// keys follow the click as in any window.

#include <QWebPage>

#include "base/WinTypes.h"

namespace webcontrol {

class PageInput {
 public:
  // True when the message was one for the page (and it got it).
  static bool Deliver(QWebPage& page, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

}  // namespace webcontrol
