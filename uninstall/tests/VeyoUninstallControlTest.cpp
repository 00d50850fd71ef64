/*
 * Tests VeyoUninstallControl. readRunModel picks a run model and a folder from the command line: 0
 * shows the prompt, 1 (-silence) only starts a copy with -silencedelete, 2 (-delete) deletes with
 * progress reported to the view, and 3 (-silencedelete) deletes silently. Models are exercised
 * through a RecordingView that records each view call, the sandbox's recorded program runs, and
 * the setup log. Only model 2 also removes the client's registry key and desktop shortcut. The
 * last test runs a silent deletion in a forked child as a user without root, to see what is left
 * and reported.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "VeyoUninstallControl.h"
#include "VeyoUninstallCore.h"
#include "core/KsCommandLine.h"
#include "base/ErrorCodes.h"
#include "kernel/TextConversion.h"
#include "registry/Registry.h"
#include "support/RecordingObserver.h"
#include "support/UninstallSandbox.h"
#include "testing/ChildProcess.h"
#include "testing/WaitUntil.h"
#include "testing/BuildPaths.h"

namespace {

using uninstall_testing::CallRecord;
using uninstall_testing::RecordingView;
using uninstall_testing::UninstallSandbox;
using ks_testing::WaitUntil;
using uninstall_testing::Wide;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Builds a KsCommandLine from UTF-16 text, as the uninstaller would receive it.
KsCommandLine Line(const std::u16string& text) { return KsCommandLine(KsString(text.c_str())); }

TEST(VeyoUninstallControl, ChoosesTheRunModelFromTheCommandLine) {
  UninstallSandbox sandbox;
  const std::u16string install = Wide(sandbox.install());
  const std::u16string missing = install + u"-missing";
  struct Case {
    std::u16string line;
    int model;
    std::u16string path;
  };
  // The table pins the rules. Options match case-sensitively. -silence wins and keeps no path.
  // -delete or -silencedelete needs -path followed, after a space or '=', by an existing folder,
  // which gains exactly one trailing slash. The case with both deletion options yields 2. Missing,
  // absent or refused folders fall back to model 0 with an empty folder.
  const Case cases[] = {
      {u"uninstall.exe", 0, u""},
      {u"uninstall.exe -silence", 1, u""},
      {u"uninstall.exe -silence -delete -path \"" + install + u"\"", 1, u""},
      {u"uninstall.exe -SILENCE", 0, u""},
      {u"uninstall.exe -delete -path \"" + install + u"\"", 2, install + u"/"},
      {u"uninstall.exe -delete -path=\"" + install + u"\"", 2, install + u"/"},
      {u"uninstall.exe -silencedelete -path \"" + install + u"/\"", 3, install + u"/"},
      {u"uninstall.exe -delete -silencedelete -path \"" + install + u"\"", 2, install + u"/"},
      {u"uninstall.exe -delete", 0, u""},
      {u"uninstall.exe -delete -path", 0, u""},
      {u"uninstall.exe -delete -path \"" + missing + u"\"", 0, u""},
      {u"uninstall.exe -silencedelete -path \"" + missing + u"\"", 0, u""},
      // Folders that must never be emptied fall through to the prompt.
      {u"uninstall.exe -silencedelete -path /", 0, u""},
      {u"uninstall.exe -silencedelete -path \"" + Wide(sandbox.home().path()) + u"\"", 0, u""},
      {u"uninstall.exe -delete -path \"" + Wide(sandbox.home().dataHome()) + u"\"", 0, u""},
      {u"uninstall.exe -delete -path build", 0, u""},
  };
  for (const Case& c : cases) {
    RemovalFolder folder;
    EXPECT_EQ(VeyoUninstallControl::readRunModel(Line(c.line), folder), c.model)
        << winport::Utf16ToUtf8(c.line);
    EXPECT_EQ(folder.path, c.path) << winport::Utf16ToUtf8(c.line);
    // For every case, RemovalFolder converts to true exactly when it holds a path.
    EXPECT_EQ(static_cast<bool>(folder), !c.path.empty()) << winport::Utf16ToUtf8(c.line);
  }
  // Only the refusal of / is checked in the log; the home, data-home and relative cases are
  // checked only by their model 0.
  EXPECT_TRUE(Contains(sandbox.setupLog(), "] VeyoUninstallControl::isPathValid, path / refused: it is the root or "
                                           "a top-level folder\r\n"));
}

TEST(VeyoUninstallControl, LogsThePathAsGiven) {
  // The run is made with and without a trailing slash. The log keeps the path as typed, while
  // core().path() always ends in the slash.
  for (const char16_t* ending : {u"", u"/"}) {
    UninstallSandbox sandbox;
    const std::u16string given = Wide(sandbox.install()) + ending;
    CallRecord record;
    {
      VeyoUninstallControl control(std::make_unique<RecordingView>(record));
      EXPECT_EQ(control.uninstall(Line(u"uninstall.exe -silencedelete -path \"" + given + u"\"")), 3);
      EXPECT_EQ(control.core().path(), sandbox.installFolder());
    }
    EXPECT_TRUE(Contains(sandbox.setupLog(), "] VeyoUninstallCore::setPath, path is " + winport::Utf16ToUtf8(given) + "\r\n"))
        << sandbox.setupLog();
    EXPECT_FALSE(std::filesystem::exists(sandbox.install()));
  }
}

// The interactive run, driven as the prompt window would: confirm, the client still runs, retry
// after the client has gone. The program copied is the fake program standing in the installation
// folder, so the copy it starts only records its arguments.
TEST(VeyoUninstallControl, InteractiveRunWaitsForTheClientThenStartsTheCopy) {
  UninstallSandbox sandbox;
  // This UnInstall.exe is the program the control copies, passed as the constructor's second
  // argument.
  const auto program = sandbox.addFakeProgram("UnInstall.exe");
  const DWORD client = sandbox.start(sandbox.addFakeProgram("Veyo.exe"));
  // Veyo.exe counts as the running client once it has recorded its run. The copy started later
  // becomes the second recorded run.
  ASSERT_TRUE(WaitUntil([&] { return sandbox.recordedRuns().size() == 1; }, std::chrono::seconds(30)));  // the client is up
  CallRecord record;
  auto view = std::make_unique<RecordingView>(record);
  RecordingView* prompt = view.get();
  {
    VeyoUninstallControl control(std::move(view), Wide(program));
    EXPECT_EQ(control.uninstall(Line(u"UnInstall.exe")), 0);
    // Model 0 only shows the prompt and returns; everything after is driven by onConfirm.
    EXPECT_EQ(record.calls(), std::vector<std::string>{"showPrompt"});
    ASSERT_EQ(prompt->control(), &control);

    // The first confirm finds the client still running. The check runs off this thread, so the
    // test waits for the view to be asked for the retry form.
    prompt->control()->onConfirm();
    ASSERT_TRUE(WaitUntil([&] { return record.calls().size() == 2; }, std::chrono::seconds(30)));
    EXPECT_EQ(record.calls()[1], "showRetry 请退出Veyo，再进行卸载");

    // With the client ended, the second confirm passes the check, closes the prompt and starts the
    // copy.
    sandbox.end(client);
    prompt->control()->onConfirm();
    ASSERT_TRUE(WaitUntil([&] { return record.has("closePrompt"); }, std::chrono::seconds(30)));
  }
  // Exactly three view calls: showPrompt, showRetry and closePrompt.
  EXPECT_EQ(record.calls().size(), 3u);
  ASSERT_TRUE(WaitUntil([&] { return sandbox.recordedRuns().size() == 2; }, std::chrono::seconds(30))) << sandbox.setupLog();
  const auto copy = sandbox.recordedRuns().back();
  // The copy runs from setup/uninstall under the Veyo data folder, with -delete second and the
  // install folder, without a trailing slash, fourth.
  ASSERT_EQ(copy.size(), 4u);
  EXPECT_TRUE(Contains(copy[0], (sandbox.veyoData() / "setup" / "uninstall").string()));
  EXPECT_EQ(copy[1], "-delete");
  EXPECT_EQ(copy[3], sandbox.install().string());
  const std::string log = sandbox.setupLog();
  EXPECT_TRUE(Contains(log, "] VeyoUninstallControl::uninstall, run model is 0.\r\n"));
  // The path logged by _initPath carries the trailing slash.
  EXPECT_TRUE(Contains(log, "] VeyoUninstallControl::_initPath, current path is : " + sandbox.install().string() + "/\r\n"));
}

TEST(VeyoUninstallControl, SilentRunOnlyStartsTheSilentCopy) {
  UninstallSandbox sandbox;
  const auto program = sandbox.addFakeProgram("UnInstall.exe");
  CallRecord record;
  {
    VeyoUninstallControl control(std::make_unique<RecordingView>(record), Wide(program));
    // -silence returns 1 and calls no view method. It starts the copy with -silencedelete and
    // leaves the installation, the uninstaller included, in place.
    EXPECT_EQ(control.uninstall(Line(u"UnInstall.exe -silence")), 1);
  }
  EXPECT_TRUE(record.calls().empty());
  ASSERT_TRUE(WaitUntil([&] { return sandbox.recordedRuns().size() == 1; }, std::chrono::seconds(30)));
  EXPECT_EQ(sandbox.recordedRuns()[0][1], "-silencedelete");
  EXPECT_TRUE(std::filesystem::exists(sandbox.install() / "UnInstall.exe"));
}

class RemovalRunTest : public ::testing::Test {
 protected:
  UninstallSandbox sandbox;
  CallRecord record;

  // Each removal test gets siblings, nested files, the client's registry key and a desktop
  // shortcut, so it can tell whether those traces were removed.
  void SetUp() override {
    sandbox.addSiblings();
    sandbox.addNestedFiles();
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\kestrin\\veyo", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    std::ofstream(sandbox.home().desktop() / "Veyo.lnk") << "shortcut";
  }
  // True while the client's key can still be opened for reading.
  bool clientKeyExists() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\kestrin\\veyo", 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }
  std::u16string commandLine(const char16_t* option) {
    return u"uninstall.exe " + std::u16string(option) + u" -path \"" + Wide(sandbox.install()) + u"\"";
  }
};

TEST_F(RemovalRunTest, RemovalWithProgressReportsEveryStepThenRemovesTheTraces) {
  {
    VeyoUninstallControl control(std::make_unique<RecordingView>(record));
    EXPECT_EQ(control.uninstall(Line(commandLine(u"-delete"))), 2);
    // Model 2 deletes off this thread, so the test waits for the end report before the control is
    // destroyed.
    ASSERT_TRUE(WaitUntil([&] { return record.has("postFinished"); }, std::chrono::seconds(60)));
  }
  const auto calls = record.calls();
  // calls[0] is showMainWindow, so calls[i] carries progress i. calls[8] is the last of five
  // files: two siblings and three nested files.
  ASSERT_EQ(calls.size(), 1u + 3u + 5u + 1u);  // window, three steps, five files, end
  EXPECT_EQ(calls.front(), "showMainWindow");
  EXPECT_EQ(calls[1], "postProgress 1/200 " + sandbox.install().string() + "/UnInstall.exe");
  EXPECT_EQ(calls[8].rfind("postProgress 8/200 ", 0), 0u);
  EXPECT_EQ(calls.back(), "postFinished");
  EXPECT_FALSE(std::filesystem::exists(sandbox.install()));
  EXPECT_FALSE(clientKeyExists());
  EXPECT_FALSE(std::filesystem::exists(sandbox.home().desktop() / "Veyo.lnk"));
}

TEST_F(RemovalRunTest, SilentRemovalLeavesTheTraces) {
  {
    VeyoUninstallControl control(std::make_unique<RecordingView>(record));
    EXPECT_EQ(control.uninstall(Line(commandLine(u"-silencedelete"))), 3);
    EXPECT_FALSE(std::filesystem::exists(sandbox.install()));  // done on the calling thread
  }
  // Silent deletion calls no view method and leaves both the registry key and the shortcut.
  EXPECT_TRUE(record.calls().empty());
  EXPECT_TRUE(clientKeyExists());
  EXPECT_TRUE(std::filesystem::exists(sandbox.home().desktop() / "Veyo.lnk"));
}

// As a user, whom permissions stop: what a folder that cannot be entered holds is named with it,
// the removal goes on past it, and the run fails. The removal runs in a forked copy of this process
// as that user, which prints what the window would be told.
TEST(VeyoUninstallControl, AsAUserWhatAnUnenterableFolderHoldsIsListedAndTheRestGoes) {
  UninstallSandbox sandbox(UninstallSandbox::Owner{uninstall_testing::UserWithoutRoot()});
  sandbox.addUnenterableFolders();
  sandbox.handOver();
  const std::u16string line = u"uninstall.exe -silencedelete -path \"" + Wide(sandbox.install()) + u"\"";
  // The child returns 2 if the model is not silent deletion. Otherwise it returns the exit code
  // from finish(0), expected to be 1 because things were left.
  ks_testing::ChildProcess removal(
      [line] {
        CallRecord record;
        VeyoUninstallControl control(std::make_unique<RecordingView>(record));
        if (control.uninstall(Line(line)) != VeyoUninstallControl::kSilentDelete) return 2;
        const VeyoFileCleaner& cleaner = control.core().cleaner();
        std::printf("count %d\n", cleaner.leftCount());
        for (const std::u16string& path : cleaner.leftPaths()) std::printf("%s\n", winport::Utf16ToUtf8(path).c_str());
        std::fflush(stdout);
        return control.finish(0);
      },
      sandbox.ownerOptions());
  const std::optional<std::string> output = removal.readToEnd(std::chrono::seconds(60));
  EXPECT_EQ(removal.exitCode(std::chrono::seconds(60)), 1);
  ASSERT_TRUE(output.has_value());
  std::istringstream lines(*output);
  std::string count;
  std::getline(lines, count);
  // Four paths are left: the file and subfolder in aaa_locked, aaa_locked itself, and closed. They
  // are gathered into a set, so their order is not tested.
  EXPECT_EQ(count, "count 4");
  std::set<std::string> left;
  for (std::string path; std::getline(lines, path);) left.insert(path);
  const std::string base = sandbox.install().string();
  EXPECT_EQ(left, (std::set<std::string>{base + "/aaa_locked/inner.txt", base + "/aaa_locked/sub", base + "/aaa_locked",
                                         base + "/closed"}));
  // All hundred entries f000 to f099 are gone, showing the removal carried on past the folders it
  // could not enter.
  for (int i = 0; i < 100; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%03d", i);
    EXPECT_FALSE(std::filesystem::exists(sandbox.install() / name)) << name;
  }
  const std::string log = sandbox.setupLog();
  for (const std::string& expected : {
           "] delete file " + base + "/aaa_locked/inner.txt fail, last error is 5\r\n",
           "] RemoveDirectory " + base + "/aaa_locked/sub fail, last error is 5\r\n",
           "] RemoveDirectory " + base + "/aaa_locked fail, last error is 5\r\n",
           "] RemoveDirectory " + base + "/closed fail, last error is 5\r\n",
           "] delete file " + base + "/f042/file.txt success\r\n",
           "] RemoveDirectory " + base + "/ fail, last error is 145\r\n",
       }) {
    EXPECT_TRUE(Contains(log, expected)) << expected << log;
  }
  EXPECT_FALSE(Contains(log, "RemoveDirectory " + base + "/aaa_locked/inner.txt")) << "a file's failure is a file's";
  EXPECT_FALSE(Contains(log, "was moved")) << log;
}

}  // namespace
