// panekit finds libwebpane.so in its own folder, and only there.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "testing/BuildPaths.h"
#include "testing/ChildProcess.h"
#include "testing/TempHome.h"

namespace {

// The probe's two lines: its web window, then its multi-page web window.
struct ProbeLines {
  std::string window;
  std::string pages;
};

ProbeLines RunProbe(const std::filesystem::path& program) {
  ks_testing::ChildProcess::Options options;
  options.environment = {"QT_QPA_PLATFORM=offscreen"};
  ks_testing::ChildProcess probe(program.string(), {}, options);
  ProbeLines lines;
  lines.window = probe.waitForLine("created=", std::chrono::seconds(60)).value_or("no answer");
  lines.pages = probe.waitForLine("appended=", std::chrono::seconds(60)).value_or("no answer");
  probe.exitCode(std::chrono::seconds(30));
  return lines;
}

}  // namespace

TEST(PanekitWebLoading, TheBrowserComesFromPanekitsOwnFolder) {
  const ProbeLines lines = RunProbe(ks_testing::BinDir() / "panekit_web_probe");
  EXPECT_EQ(lines.window, "created=1 window=1 navigate=1");
  EXPECT_EQ(lines.pages.substr(lines.pages.find(' ')), " pages=1 tabs=1");
}

TEST(PanekitWebLoading, WithoutWebpaneBesideItTheWindowExistsWithoutBrowser) {
  // A copy of the build's tree in which only libwebpane.so is missing: the probe beside it, every
  // other library (panekit's own skin included) by link.
  ks_testing::TempHome home;
  const std::filesystem::path bin = home.path() / "bin";
  const std::filesystem::path lib = home.path() / "lib";
  std::filesystem::create_directories(bin);
  std::filesystem::create_directories(lib);
  std::filesystem::copy_file(ks_testing::BinDir() / "panekit_web_probe", bin / "panekit_web_probe");
  for (const auto& entry : std::filesystem::directory_iterator(ks_testing::LibDir())) {
    if (entry.path().filename() == "libwebpane.so") continue;
    std::filesystem::create_symlink(entry.path(), lib / entry.path().filename());
  }
  ASSERT_FALSE(std::filesystem::exists(lib / "libwebpane.so"));
  const ProbeLines lines = RunProbe(bin / "panekit_web_probe");
  EXPECT_EQ(lines.window, "created=0 window=1 navigate=0");
  // A page whose browser cannot be loaded is not added, and its tab goes again.
  EXPECT_EQ(lines.pages, "appended=0 pages=0 tabs=0");
}
