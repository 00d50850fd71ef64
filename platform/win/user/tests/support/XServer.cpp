/*
 * Runs external X clients as child processes while this thread keeps pumping its messages, and
 * builds xdotool argument lists from a command string. It also takes whole-screen shots with
 * import into a temporary folder; takeShowing repeats take until a predicate accepts the image or
 * ten seconds pass.
 */
#include "support/XServer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <optional>

#include "kernel/Time.h"
#include "support/RecordingWindow.h"
#include "testing/ChildProcess.h"

namespace user_testing {

namespace {

constexpr int kProgramTimeoutMs = 20000;
constexpr ULONGLONG kScreenshotTimeoutMs = 10000;

}  // namespace

bool RunWhilePumping(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return false;
  ks_testing::ChildProcess::Options options;
  options.captureOutput = false;
  try {
    ks_testing::ChildProcess program(arguments.front(),
                                     std::vector<std::string>(arguments.begin() + 1, arguments.end()), options);
    std::optional<ks_testing::ChildProcess::Exit> exit;
    // A program still running at the deadline is killed with the object.
    PumpUntil([&] { return (exit = program.wait(std::chrono::milliseconds(0))).has_value(); }, kProgramTimeoutMs);
    // False on a timeout, on a nonzero code, or on death by a signal, which code() reports as -1.
    return exit && exit->code() == 0;
  } catch (const std::exception& error) {
    // A failed start becomes a test failure instead of an exception.
    ADD_FAILURE() << arguments.front() << ": " << error.what();
    return false;
  }
}

// Splits on spaces only and skips empty words; the appended space flushes the last word. Example:
// "click  1" gives {"xdotool", "click", "1"}.
std::vector<std::string> Xdotool(const std::string& commands) {
  std::vector<std::string> arguments {"xdotool"};
  std::string word;
  for (char c : commands + " ") {
    if (c != ' ') {
      word += c;
    } else if (!word.empty()) {
      arguments.push_back(word);
      word.clear();
    }
  }
  return arguments;
}

std::string At(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

Screenshots::Screenshots() {
  char pattern[] = "/tmp/x11-shots-XXXXXX";
  // mkdtemp fills in the X's in place; if it fails, the folder stays empty and take returns null
  // images.
  if (mkdtemp(pattern) != nullptr) m_folder = pattern;
}

Screenshots::~Screenshots() {
  std::error_code ignored;
  if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ignored);
}

QImage Screenshots::take() {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = test != nullptr ? test->name() : "shot";
  // Named <test>-<n>.png; the counter advances on every call, failed ones included, so names never
  // repeat.
  const std::string file = (m_folder / (name + "-" + std::to_string(m_count++) + ".png")).string();
  if (m_folder.empty() || !RunWhilePumping({"import", "-window", "root", file})) return QImage();
  if (const char* keep = std::getenv("KEEP_SCREENSHOTS")) {
    std::error_code ignored;
    std::filesystem::copy_file(file, std::filesystem::path(keep) / std::filesystem::path(file).filename(),
                               std::filesystem::copy_options::overwrite_existing, ignored);
  }
  // Converted to one format, so pixel comparisons do not depend on the file's format.
  return QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB32);
}

QImage Screenshots::takeShowing(const std::function<bool(const QImage&)>& shows) {
  QImage image;
  const ULONGLONG deadline = GetTickCount64() + kScreenshotTimeoutMs;
  // At least one shot is taken even when the deadline has already passed; the last image is
  // returned whether or not it passed the check.
  do {
    image = take();
    if (!image.isNull() && shows(image)) break;
  } while (GetTickCount64() < deadline);
  return image;
}

}  // namespace user_testing
