/*
 * Turns an item's scene rectangle into a point and sends the window a move, a left press and a
 * release there with SendMessageW, which returns only after each message is handled.
 */
#include "support/WindowDriver.h"

#include "core/KsString.h"
#include "kernel/TextConversion.h"
#include "scene/KsGraphicsItem.h"
#include "user/User.h"

namespace uninstall_testing {

KsPoint CentreOf(KsGraphicsItem* item) {
  const KsRectF rect = item->sceneBoundingRect();
  // The cast truncates toward zero: x 10 and width 5 give 12.5, so 12.
  return KsPoint(static_cast<int>(rect.x + rect.width / 2), static_cast<int>(rect.y + rect.height / 2));
}

void ClickAt(HWND window, const KsPoint& point) {
  // x goes in the low word and y in the high, each cut to 16 bits.
  const LPARAM at = MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y));
  SendMessageW(window, WM_MOUSEMOVE, 0, at);
  SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(window, WM_LBUTTONUP, 0, at);
}

void Click(HWND window, KsGraphicsItem* item) { ClickAt(window, CentreOf(item)); }

KsSize ClientSize(HWND window) {
  RECT rect {};
  GetClientRect(window, &rect);
  return KsSize(rect.right - rect.left, rect.bottom - rect.top);
}

std::string Utf8(const KsString& text) {
  return winport::Utf16ToUtf8(std::u16string(text.data(), static_cast<std::size_t>(text.length())));
}

}  // namespace uninstall_testing
