#pragma once
// Commands beside an X11 test that pumps its messages meanwhile: screenshots with import, pointer
// input with xdotool.

#include <filesystem>
#include <string>
#include <vector>

#include <QImage>

#include "base/WinTypes.h"

namespace panekit_testing {

// A command started now; finished() tells when it has ended.
class Command {
 public:
  explicit Command(const std::vector<std::string>& arguments);
  ~Command();
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  bool started() const { return m_pid > 0; }
  bool finished();
  bool succeeded() const { return m_status == 0; }

 private:
  int m_pid = -1;
  bool m_done = false;
  int m_status = -1;
};

// Runs the command to its end while pumping (at most 20 s); true when it succeeded.
bool RunWhilePumping(const std::vector<std::string>& arguments);
// The whole screen; a copy goes to $KEEP_SCREENSHOTS/<name>.png when that is set.
QImage Screenshot(const std::filesystem::path& folder, const std::string& name);
// xdotool clicking at a screen point.
std::vector<std::string> ClickAt(POINT screen);

}  // namespace panekit_testing
