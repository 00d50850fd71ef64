#pragma once
// Drives the uninstaller's windows in a test, offscreen or on an X server: clicks on their items
// through the window's own messages. (engine_testing::PumpMessagesUntil serves their messages.)

#include <string>

#include "base/WinTypes.h"
#include "scene/KsGeometry.h"

class KsGraphicsItem;
class KsString;

namespace uninstall_testing {

// The item's centre in its window's client coordinates.
KsPoint CentreOf(KsGraphicsItem* item);
// A left press and release at the client point, as the window system delivers them.
void ClickAt(HWND window, const KsPoint& point);
void Click(HWND window, KsGraphicsItem* item);
// The window's client size.
KsSize ClientSize(HWND window);
std::string Utf8(const KsString& text);

}  // namespace uninstall_testing
