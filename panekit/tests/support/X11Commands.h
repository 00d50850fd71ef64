#pragma once
// Commands beside an X11 test: screenshots with import, pointer input with xdotool.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QImage>

#include "base/WinTypes.h"
#include "vpuifrm/VPDUIView.h"

namespace panekit_testing {

// Runs the command to its end; true when it succeeded.
bool RunCommand(const std::string& program, const std::vector<std::string>& arguments);
// The whole screen; a copy goes to $KEEP_SCREENSHOTS/<name>.png when that is set.
QImage Screenshot(const std::filesystem::path& folder, const std::string& name);
// Screenshots until `shows` holds for one, serving Qt's events in between (the windows draw when
// their thread and the X server get to it), within a generous deadline; the last one.
QImage ScreenshotShowing(const std::filesystem::path& folder, const std::string& name,
                         const std::function<bool(const QImage&)>& shows);
// The middle of a view on the screen.
POINT ScreenPointOf(const vp::dui::VPDUIView& view);
// xdotool's arguments for a click at a screen point.
std::vector<std::string> ClickAt(POINT screen);

}  // namespace panekit_testing
