// Own-thread browsers, each scenario in a process of its own (thread 1 and the process's
// application are one per process), through libwebpane.so as a host loads it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/ProbeRun.h"
#include "testing/BuildPaths.h"
#include "testing/TempHome.h"

namespace {

using webpane_testing::ProbeRun;
using webpane_testing::RunProbe;

class OwnThreadTest : public testing::Test {
 protected:
  ProbeRun run(const std::string& scenario) {
    const std::filesystem::path page = m_home.path() / "page.html";
    std::ofstream(page) << "<title>own thread</title><p>page</p>";
    m_page = "file://" + page.string();
    // Stacks through Qt's own libraries are followed whole, so that what Qt keeps when the
    // application goes at exit is known by where it was made.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    m_home.setEnv("ASAN_OPTIONS", std::string(sanitizer != nullptr ? sanitizer : "") + ":fast_unwind_on_malloc=0");
    const ProbeRun result = RunProbe({(ks_testing::BinDir() / "webpane_own_thread_probe").string(), scenario,
                                      (ks_testing::LibDir() / "libwebpane.so").string(), m_page});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result;
  }

  ks_testing::TempHome m_home;
  std::string m_page;
};

TEST_F(OwnThreadTest, CallbacksComeOnThreadOneAndTheLastReleaseGoesThere) {
  const ProbeRun result = run("callbacks");
  EXPECT_EQ(result.values.at("loaded"), "1");
  EXPECT_EQ(result.values.at("on_main"), "0");
  EXPECT_NE(result.values.at("events"), "0");
  EXPECT_EQ(result.values.at("events_off_thread1"), "0");
  EXPECT_EQ(result.values.at("location_result"), "0x00000000");
  EXPECT_EQ(result.values.at("location"), m_page);  // the caller's buffer was freed at once
  EXPECT_EQ(result.values.at("external_on_thread1"), "1");
  EXPECT_EQ(result.values.at("sink_released_on_thread1"), "1");
  // Thread 1 made the process's application, which cannot move: it stays for later browsers.
  EXPECT_EQ(result.values.at("thread1_runs_after_release"), "1");
}

TEST_F(OwnThreadTest, AWaitedCallBehindALongTaskTimesOutAfterTwoSeconds) {
  const ProbeRun result = run("timeout");
  EXPECT_EQ(result.values.at("result"), "0x800705b4");
  EXPECT_GE(std::stoi(result.values.at("elapsed_ms")), 2000);
  EXPECT_EQ(result.values.at("visible_untouched"), "1");
  EXPECT_EQ(result.values.at("after_result"), "0x80004005");
}

TEST_F(OwnThreadTest, WithTheApplicationOnTheMainThreadNoPageIsMade) {
  const ProbeRun result = run("app-on-main");
  EXPECT_EQ(result.values.at("create_result"), "0x00000000");  // posted: the caller learns nothing
  EXPECT_EQ(result.values.at("host_result"), "0x80004005");
  EXPECT_EQ(result.values.at("logged"), "1");
  EXPECT_EQ(result.values.at("thread1_runs_after_release"), "0");
}

TEST_F(OwnThreadTest, AskingForTheControlWhileAnotherThreadDestroysTheBrowserIsSafe) {
  const ProbeRun result = run("query-while-destroyed");
  EXPECT_EQ(result.values.at("rounds"), "16");
  EXPECT_EQ(result.values.at("answered"), "1");
  EXPECT_EQ(result.values.at("refused"), "1");
}

TEST_F(OwnThreadTest, AProcessMayEndWithAPageStillShown) {
  const ProbeRun result = run("exit-with-page");
  EXPECT_EQ(result.values.at("loaded"), "1");
}

TEST_F(OwnThreadTest, AProcessMayEndWhileAPageShowsADialog) {
  const ProbeRun result = run("exit-with-dialog");
  EXPECT_EQ(result.values.at("loaded"), "1");
  EXPECT_EQ(result.values.at("shown"), "1");
}

// This QtWebKit cannot stop a running script: such a page holds its browser's thread for good,
// and only that thread. The process still ends.
TEST_F(OwnThreadTest, APageScriptThatNeverReturnsHoldsOnlyThreadOne) {
  const ProbeRun result = run("endless-script");
  EXPECT_EQ(result.values.at("loaded"), "1");
  EXPECT_EQ(result.values.at("waited_result"), "0x800705b4");  // a waited call behind the script
  EXPECT_EQ(result.values.at("ticks"), "10");                  // the host's own timer
}

TEST_F(OwnThreadTest, DialogAfterDialogRegistersNothingAtExit) {
  const ProbeRun result = run("many-dialogs");
  EXPECT_EQ(result.values.at("loaded"), "1");
  EXPECT_EQ(result.values.at("answered"), "8");
  EXPECT_EQ(result.values.at("exit_registrations"), "0");
}

TEST_F(OwnThreadTest, WhileADialogShowsOnThreadOneOtherThreadsCallsStillRunThere) {
  const ProbeRun result = run("dialog");
  EXPECT_EQ(result.values.at("loaded"), "1");
  EXPECT_EQ(result.values.at("first_shown"), "1");
  // A waited call ran inside the dialog's modal loop.
  EXPECT_EQ(result.values.at("location_result"), "0x00000000");
  EXPECT_EQ(result.values.at("location"), m_page);
  // OK pressed from a task: the page's script went on with the answer.
  EXPECT_EQ(result.values.at("first_answer"), "first true");
  // A posted DestroyBrowser ended the next dialog as Cancel; the script reached no host.
  EXPECT_EQ(result.values.at("second_shown"), "1");
  EXPECT_EQ(result.values.at("second_gone"), "1");
  EXPECT_EQ(result.values.at("second_result"), "0");
  EXPECT_EQ(result.values.at("external_calls"), "1");
}

}  // namespace
