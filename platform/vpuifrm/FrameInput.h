#pragma once
// The pointer over a skinned window's views: hit tests (caption views drag the window), the hover
// and press states of buttons and items, and clicks, a press and a release on one view. A click on
// an item reports kind 4 and selects a tab; any other click reports kind 2 code 1100 and, when no
// sink took it, does the button's system command. Views are held by handle: a sink may remove any.

#include "base/WinTypes.h"

namespace vp {
namespace dui {

class FrameHost;
class View;

class FrameInput {
 public:
  explicit FrameInput(FrameHost& host) : m_host(host) {}

  LRESULT hitTest(HWND window, LPARAM screenPoint) const;
  void moved(POINT point);
  void pressed(HWND window, POINT point);
  void released(POINT point);
  void captureLost();
  // The item under the pointer, 0 when none.
  unsigned hoverItem() const { return m_hoverItem; }

 private:
  void setButtonStates();
  void applyButtonStates(View& view);
  void click(unsigned handle);
  void clickItem(View& item, View& clicked);

  FrameHost& m_host;
  unsigned m_hover = 0;
  unsigned m_hoverItem = 0;
  unsigned m_pressed = 0;
};

}  // namespace dui
}  // namespace vp
