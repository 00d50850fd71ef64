#pragma once
// What tests on a real X server share: other X clients (xdotool for input, import for screenshots)
// run to their end while this thread keeps pumping its messages, so that the windows under test
// answer meanwhile. On the test thread, which is the GUI thread.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QImage>

namespace user_testing {

// Runs the program with its arguments to its end (at most 20 s) while pumping; true when it
// succeeded.
bool RunWhilePumping(const std::vector<std::string>& arguments);
// "xdotool" followed by the words of the commands.
std::vector<std::string> Xdotool(const std::string& commands);
// "x y", as xdotool takes a point.
std::string At(int x, int y);

// Screenshots of the whole screen, taken by import into a folder of their own (removed with the
// object). KEEP_SCREENSHOTS=folder keeps copies for a look.
class Screenshots {
 public:
  Screenshots();
  ~Screenshots();
  Screenshots(const Screenshots&) = delete;
  Screenshots& operator=(const Screenshots&) = delete;

  // Null when import failed.
  QImage take();
  // Screenshots until one shows what is asked (the X server draws when it gets to it), for at
  // most 10 s; the last one taken.
  QImage takeShowing(const std::function<bool(const QImage&)>& shows);

 private:
  std::filesystem::path m_folder;
  int m_count = 0;
};

}  // namespace user_testing
