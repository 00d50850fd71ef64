// The built uninstaller run for real on an X server (Xvfb, no window manager) and answered with
// xdotool, as a user would: from a copy inside a fake installation in a sandbox, with the fake
// client running until the test ends it.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include <QImage>

#include "support/UninstallSandbox.h"
#include "testing/ChildProcess.h"
#include "testing/WaitUntil.h"

namespace {

using ks_testing::ChildProcess;
using ks_testing::WaitUntil;
using uninstall_testing::UninstallSandbox;

constexpr std::chrono::seconds kWait {30};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The output of a program run to its end (bounded); nullopt when it failed.
std::optional<std::string> Output(const std::string& program, const std::vector<std::string>& arguments) {
  ChildProcess child(program, arguments);
  std::optional<std::string> output = child.readToEnd(std::chrono::seconds(20));
  if (child.exitCode(std::chrono::seconds(20)) != 0) return std::nullopt;
  return output;
}

struct Window {
  std::string id;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The process's visible window named Veyo6, with its place on the screen.
std::optional<Window> VisibleWindowOf(pid_t process) {
  const auto found =
      Output("xdotool", {"search", "--all", "--onlyvisible", "--pid", std::to_string(process), "--name", "Veyo6"});
  if (!found || found->empty()) return std::nullopt;
  Window window;
  window.id = found->substr(0, found->find('\n'));
  const auto geometry = Output("xdotool", {"getwindowgeometry", "--shell", window.id});
  if (!geometry) return std::nullopt;
  std::istringstream lines(*geometry);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string name = line.substr(0, equals);
    const int value = std::atoi(line.c_str() + equals + 1);
    if (name == "X") window.x = value;
    if (name == "Y") window.y = value;
    if (name == "WIDTH") window.width = value;
    if (name == "HEIGHT") window.height = value;
  }
  return window;
}

std::optional<Window> WaitForWindow(pid_t process) {
  std::optional<Window> window;
  WaitUntil([&] { return (window = VisibleWindowOf(process)).has_value(); }, kWait);
  return window;
}

// What the screen shows of the window (null when import failed).
QImage Shot(const Window& window, const std::filesystem::path& folder) {
  const std::string file = (folder / "shot.png").string();
  const std::string crop = std::to_string(window.width) + "x" + std::to_string(window.height) + "+" +
                           std::to_string(window.x) + "+" + std::to_string(window.y);
  if (!Output("import", {"-window", "root", "-crop", crop, "+repage", file})) return QImage();
  return QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB32);
}

// Clicks the point that lies that far in from the window's right and bottom edges.
bool ClickFromBottomRight(const Window& window, int fromRight, int fromBottom) {
  return Output("xdotool", {"mousemove", std::to_string(window.x + window.width - fromRight),
                            std::to_string(window.y + window.height - fromBottom), "click", "1"})
      .has_value();
}

// The process that runs the copy made under the setup folder.
std::optional<pid_t> CopyProcess(const std::filesystem::path& uninstallFolder) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink(entry.path() / "exe", error);
    if (!error && exe.string().rfind(uninstallFolder.string() + "/", 0) == 0) return std::stoi(name);
  }
  return std::nullopt;
}

bool Ended(pid_t process) { return !std::filesystem::exists("/proc/" + std::to_string(process) + "/exe"); }

class UninstallRunX11Test : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    program = sandbox.addProgramCopy();
    sandbox.addSiblings();
    sandbox.addNestedFiles();
    sandbox.writeProductInfo("\xEF\xBB\xBFversion=7\r\n");
    std::string folder = (std::filesystem::temp_directory_path() / "uninstall-shots-XXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    shots = folder;
  }
  // A copy left by a failed test would keep its window on the screen.
  void TearDown() override {
    if (const std::optional<pid_t> copy = CopyProcess(copies())) ::kill(*copy, SIGKILL);
    std::error_code ignored;
    if (!shots.empty()) std::filesystem::remove_all(shots, ignored);
  }
  std::filesystem::path copies() const { return sandbox.veyoData() / "setup" / "uninstall"; }
  ChildProcess start() {
    ChildProcess::Options options;
    options.captureOutput = false;
    options.environment = {"QT_QPA_PLATFORM=xcb"};
    return ChildProcess(program.string(), {}, options);
  }

  UninstallSandbox sandbox;
  std::filesystem::path program;
  std::filesystem::path shots;  // outside the sandbox, whose listing the test compares
  // Where the confirm (or retry) and cancel buttons of the prompt, and the progress window's OK
  // button, lie: their centres, so far in from the window's right and bottom edges.
  static constexpr int kConfirm[2] = {131, 31};
  static constexpr int kCancel[2] = {52, 31};
  static constexpr int kOk[2] = {52, 26};
};

TEST_F(UninstallRunX11Test, RemovesTheInstallationOnceTheClientHasQuit) {
  const std::filesystem::path root = sandbox.home().path();
  std::filesystem::create_directories(root / "outside");
  std::ofstream(root / "outside" / "canary.txt") << "still here";
  std::filesystem::create_directory_symlink(root / "outside", sandbox.install() / "skins" / "outside link");
  std::ofstream(sandbox.home().desktop() / "Veyo.lnk") << "shortcut";
  const DWORD client = sandbox.start(sandbox.addFakeProgram("Veyo.exe"));
  ASSERT_TRUE(WaitUntil([&] { return sandbox.recordedRuns().size() == 1; }, kWait));
  const auto before = uninstall_testing::Listing(root);

  ChildProcess first = start();
  std::optional<Window> prompt = WaitForWindow(first.pid());
  ASSERT_TRUE(prompt.has_value()) << sandbox.setupLog();
  EXPECT_EQ(prompt->width, 330);
  EXPECT_EQ(prompt->height, 190);

  // The client runs: confirming brings back the prompt in its retry form (the header as before,
  // the page and the button's text another), and copies nothing.
  QImage confirmForm;
  ASSERT_TRUE(WaitUntil([&] { return (confirmForm = Shot(*prompt, shots)).pixelColor(100, 12) != Qt::black; },
                        kWait));
  ASSERT_TRUE(ClickFromBottomRight(*prompt, kConfirm[0], kConfirm[1]));
  ASSERT_TRUE(WaitUntil([&] {
    prompt = VisibleWindowOf(first.pid());
    if (!prompt) return false;
    const QImage shot = Shot(*prompt, shots);
    return shot.size() == confirmForm.size() && shot.pixel(100, 12) == confirmForm.pixel(100, 12) && shot != confirmForm;
  }, kWait)) << "the retry form";
  EXPECT_FALSE(std::filesystem::exists(copies()));

  // Once the client has gone, retrying closes the prompt and starts the copy.
  sandbox.end(client);
  ASSERT_TRUE(ClickFromBottomRight(*prompt, kConfirm[0], kConfirm[1]));
  EXPECT_EQ(first.exitCode(kWait), 0);
  std::optional<pid_t> copy;
  ASSERT_TRUE(WaitUntil([&] { return (copy = CopyProcess(copies())).has_value(); }, kWait)) << sandbox.setupLog();
  std::optional<Window> progress = WaitForWindow(*copy);
  ASSERT_TRUE(progress.has_value());
  EXPECT_EQ(progress->width, 480);
  EXPECT_EQ(progress->height, 360);
  ASSERT_TRUE(WaitUntil([&] { return Contains(sandbox.setupLog(), "] Clean finish, stop timer.\r\n"); }, kWait))
      << sandbox.setupLog();
  EXPECT_FALSE(std::filesystem::exists(sandbox.install()));
  const std::string log = sandbox.setupLog();
  EXPECT_TRUE(Contains(log, "] delete file " + sandbox.install().string() + "/config.ini success\r\n")) << log;
  EXPECT_TRUE(Contains(log, "] End delete files.\r\n")) << log;

  // 确定 ends the copy.
  ASSERT_TRUE(ClickFromBottomRight(*progress, kOk[0], kOk[1]));
  ASSERT_TRUE(WaitUntil([&] { return Ended(*copy); }, kWait));

  // Only the installation, the setup folder, the registry and the shortcuts changed.
  const auto after = uninstall_testing::Listing(root);
  auto expected = [&](const std::string& name) {
    return name.rfind("Programs/Veyo 安装 目录", 0) == 0 || name.rfind(".local/share/kestrin/veyo/setup", 0) == 0 ||
           name == "registry.sqlite" || name.rfind("registry.sqlite-", 0) == 0 || name.rfind("Desktop/", 0) == 0;
  };
  for (const auto& [name, kind] : after) {
    if (before.count(name) == 0 || before.at(name) != kind) {
      EXPECT_TRUE(expected(name)) << "changed: " << name;
    }
  }
  for (const auto& [name, kind] : before) {
    if (after.count(name) == 0) {
      EXPECT_TRUE(expected(name)) << "removed: " << name;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(sandbox.home().desktop() / "Veyo.lnk"));
  std::ifstream canary(root / "outside" / "canary.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(canary), {}), "still here");
}

TEST_F(UninstallRunX11Test, CancelCopiesNothing) {
  ChildProcess first = start();
  const std::optional<Window> prompt = WaitForWindow(first.pid());
  ASSERT_TRUE(prompt.has_value()) << sandbox.setupLog();
  ASSERT_TRUE(ClickFromBottomRight(*prompt, kCancel[0], kCancel[1]));
  EXPECT_EQ(first.exitCode(kWait), 0);
  EXPECT_FALSE(std::filesystem::exists(copies()));
  EXPECT_TRUE(std::filesystem::exists(sandbox.install() / "config.ini"));
}

}  // namespace
