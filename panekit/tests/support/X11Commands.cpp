/*
 * Runs screenshot and pointer commands as child processes, each allowed 20 seconds, and retries
 * screenshots within 60 seconds until a check passes. Screen points come from a view's client
 * region converted to screen coordinates, and become xdotool arguments that move the pointer and
 * click button 1.
 */
#include "support/X11Commands.h"

#include <chrono>
#include <cstdlib>

#include "support/PanekitTesting.h"
#include "testing/ChildProcess.h"
#include "testing/WaitUntil.h"
#include "user/User.h"

namespace panekit_testing {

namespace {

constexpr std::chrono::seconds kCommandDeadline {20};
// Generous: the windows draw when their thread, and the X server, get to it.
constexpr std::chrono::seconds kDrawDeadline {60};

}  // namespace

bool RunCommand(const std::string& program, const std::vector<std::string>& arguments) {
  ks_testing::ChildProcess command(program, arguments);
  return command.exitCode(kCommandDeadline) == 0;
}

QImage Screenshot(const std::filesystem::path& folder, const std::string& name) {
  const std::filesystem::path file = folder / (name + ".png");
  // A failed or timed-out import gives a null image, which ScreenshotShowing treats as not yet
  // drawn.
  if (!RunCommand("import", {"-window", "root", file.string()})) return QImage();
  if (const char* keep = std::getenv("KEEP_SCREENSHOTS")) {
    std::filesystem::copy_file(file, std::filesystem::path(keep) / file.filename(),
                               std::filesystem::copy_options::overwrite_existing);
  }
  // RGB32 stores every pixel as opaque ARGB, so checks against fully opaque colours compare like
  // for like.
  return QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB32);
}

QImage ScreenshotShowing(const std::filesystem::path& folder, const std::string& name,
                         const std::function<bool(const QImage&)>& shows) {
  QImage image;
  ks_testing::WaitUntil([&] {
    image = Screenshot(folder, name);
    return !image.isNull() && shows(image);
  }, kDrawDeadline);
  return image;
}

POINT ScreenPointOf(const vp::dui::VPDUIView& view) {
  const std::vector<int> region = RegionOf(view);
  POINT point {region[0] + region[2] / 2, region[1] + region[3] / 2};
  ClientToScreen(view.toViewEx().getHWND(), &point);
  return point;
}

std::vector<std::string> ClickAt(POINT screen) {
  return {"mousemove", std::to_string(screen.x), std::to_string(screen.y), "click", "1"};
}

}  // namespace panekit_testing
