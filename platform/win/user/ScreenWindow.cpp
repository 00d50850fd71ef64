/*
 * Climbs through the parents while a window has the child style and a parent, then asks the
 * presenter for the Qt window of the top reached.
 */
#include "user/ScreenWindow.h"

#include <optional>

#include "user/WindowPresenter.h"
#include "user/WindowTable.h"
#include "user/WindowTree.h"

namespace winport {

QWindow* ScreenWindowOf(HWND window) {
  HWND top = window;
  for (std::optional<WindowData> data = WindowTable::instance().snapshot(top);
       data && IsChildStyle(data->style) && data->parent != nullptr;
       data = WindowTable::instance().snapshot(top)) {
    top = data->parent;
  }
  return WindowPresenter::find(top);
}

}  // namespace winport
