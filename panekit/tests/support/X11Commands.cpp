#include "support/X11Commands.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>

#include "support/SkinFixture.h"

extern char** environ;

namespace panekit_testing {

Command::Command(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0) m_pid = pid;
}

Command::~Command() {
  if (m_pid > 0 && !m_done) waitpid(m_pid, nullptr, 0);
}

bool Command::finished() {
  if (m_done || m_pid <= 0) return true;
  int status = 0;
  if (waitpid(m_pid, &status, WNOHANG) != m_pid) return false;
  m_done = true;
  m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return true;
}

bool RunWhilePumping(const std::vector<std::string>& arguments) {
  Command command(arguments);
  if (!command.started()) return false;
  if (!vpuifrm_testing::PumpUntil([&command] { return command.finished(); }, 20000)) return false;
  return command.succeeded();
}

QImage Screenshot(const std::filesystem::path& folder, const std::string& name) {
  const std::filesystem::path file = folder / (name + ".png");
  if (!RunWhilePumping({"import", "-window", "root", file.string()})) return QImage();
  if (const char* keep = std::getenv("KEEP_SCREENSHOTS")) {
    std::filesystem::copy_file(file, std::filesystem::path(keep) / file.filename(),
                               std::filesystem::copy_options::overwrite_existing);
  }
  return QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB32);
}

std::vector<std::string> ClickAt(POINT screen) {
  return {"xdotool", "mousemove", std::to_string(screen.x), std::to_string(screen.y), "click", "1"};
}

}  // namespace panekit_testing
