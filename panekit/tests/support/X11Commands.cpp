#include "support/X11Commands.h"

#include <chrono>
#include <cstdlib>

#include "testing/ChildProcess.h"

namespace panekit_testing {

namespace {

constexpr std::chrono::seconds kCommandDeadline {20};

}  // namespace

bool RunCommand(const std::string& program, const std::vector<std::string>& arguments) {
  ks_testing::ChildProcess command(program, arguments);
  return command.exitCode(kCommandDeadline) == 0;
}

QImage Screenshot(const std::filesystem::path& folder, const std::string& name) {
  const std::filesystem::path file = folder / (name + ".png");
  if (!RunCommand("import", {"-window", "root", file.string()})) return QImage();
  if (const char* keep = std::getenv("KEEP_SCREENSHOTS")) {
    std::filesystem::copy_file(file, std::filesystem::path(keep) / file.filename(),
                               std::filesystem::copy_options::overwrite_existing);
  }
  return QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB32);
}

std::vector<std::string> ClickAt(POINT screen) {
  return {"mousemove", std::to_string(screen.x), std::to_string(screen.y), "click", "1"};
}

}  // namespace panekit_testing
