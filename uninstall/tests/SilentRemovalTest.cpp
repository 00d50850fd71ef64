// The built uninstaller run for real, always from a copy inside a fake installation in a sandbox:
// never from the build tree, which it would take for the installation.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>

#include "UninstallFunctions.h"
#include "base/ErrorCodes.h"
#include "kernel/TextConversion.h"
#include "registry/Registry.h"
#include "support/UninstallSandbox.h"
#include "testing/ChildProcess.h"
#include "testing/WaitUntil.h"

namespace {

using uninstall_testing::Listing;
using uninstall_testing::UninstallSandbox;
using ks_testing::WaitUntil;
using uninstall_testing::Wide;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Runs `program` with `arguments` and waits for it (bounded); its exit code, or nullopt when it did
// not end normally in time. `inChild` runs in the child before the program starts. The output is
// not captured: the detached copy that a silent run starts would hold it open.
std::optional<int> RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                              const std::function<bool()>& inChild = nullptr) {
  ks_testing::ChildProcess::Options options;
  options.captureOutput = false;
  options.beforeStart = inChild;
  ks_testing::ChildProcess child(program.string(), arguments, options);
  const std::optional<ks_testing::ChildProcess::Exit> exit = child.wait(std::chrono::seconds(60));
  if (!exit || !exit->exited()) return std::nullopt;
  return exit->code();
}

bool RunToEnd(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  return RunProgram(program, arguments) == 0;
}

// How a run ended, with its standard output and error together.
struct Outcome {
  std::optional<int> exitCode;
  std::string output;
};

// For runs that leave nothing running behind them; `inChild` as for RunProgram.
Outcome RunWithOutput(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                  const std::function<bool()>& inChild = nullptr) {
  ks_testing::ChildProcess::Options options;
  options.beforeStart = inChild;
  std::vector<std::string> shell = {"-c", "exec \"$0\" \"$@\" 2>&1", program.string()};
  shell.insert(shell.end(), arguments.begin(), arguments.end());
  ks_testing::ChildProcess child("/bin/sh", shell, options);
  Outcome run;
  run.output = child.readToEnd(std::chrono::seconds(60)).value_or("<still open>");
  const std::optional<ks_testing::ChildProcess::Exit> exit = child.wait(std::chrono::seconds(60));
  if (exit && exit->exited()) run.exitCode = exit->code();
  return run;
}

TEST(SilentRemoval, RemovesTheInstallationAndTouchesNothingElse) {
  UninstallSandbox sandbox;
  const auto root = sandbox.home().path();
  const auto program = sandbox.addProgramCopy();
  sandbox.addSiblings();
  sandbox.addNestedFiles();
  sandbox.writeProductInfo("\xEF\xBB\xBFversion=7\r\n");
  std::filesystem::create_directories(root / "outside");
  std::ofstream(root / "outside" / "canary.txt") << "still here";
  std::filesystem::create_symlink(root / "outside" / "canary.txt", sandbox.install() / "canary link");
  std::filesystem::create_directory_symlink(root / "outside", sandbox.install() / "skins" / "outside link");
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\kestrin\\veyo", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  std::ofstream(sandbox.home().desktop() / "Veyo.lnk") << "shortcut";
  const DWORD client = sandbox.start(sandbox.addFakeProgram("Veyo.exe"));
  ASSERT_TRUE(WaitUntil([&] { return sandbox.recordedRuns().size() == 1; }, std::chrono::seconds(30)));
  const auto before = Listing(root);

  ASSERT_TRUE(RunToEnd(program, {"-silence"}));
  // The first process only starts its copy; the copy removes the installation.
  ASSERT_TRUE(WaitUntil([&] { return Contains(sandbox.setupLog(), "] End delete files.\r\n"); }, std::chrono::seconds(60)));
  ASSERT_TRUE(WaitUntil([&] { return !std::filesystem::exists(sandbox.install()); }, std::chrono::seconds(10)));
  EXPECT_TRUE(WaitUntil([&] { return !sandbox.running(client); }, std::chrono::seconds(10)));

  auto after = Listing(root);
  const std::string setup = ".local/share/kestrin/veyo/setup";
  std::map<std::string, std::string> added, removed;
  for (const auto& [name, kind] : after) {
    if (before.count(name) == 0 || before.at(name) != kind) added[name] = kind;
  }
  for (const auto& [name, kind] : before) {
    if (after.count(name) == 0) removed[name] = kind;
  }
  for (const auto& [name, kind] : added) {
    const bool expected = name == setup + "/unistV2.log" || name.rfind(setup + "/uninstall", 0) == 0;
    EXPECT_TRUE(expected) << "unexpected change: " << name << " " << kind;
  }
  for (const auto& [name, kind] : removed) {
    EXPECT_EQ(name.rfind("Programs/Veyo 安装 目录", 0), 0u) << "unexpected removal: " << name;
  }
  EXPECT_EQ(removed.count("Programs/Veyo 安装 目录"), 1u);
  const std::string copy = setup + "/uninstall/" + std::string(uninstall_testing::kGuidShape) + "/uninstall.exe";
  EXPECT_EQ(std::count_if(after.begin(), after.end(),
                          [&](const auto& entry) { return uninstall_testing::MatchesShape(entry.first, copy); }),
            1);
  std::ifstream canary(root / "outside" / "canary.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(canary), {}), "still here");

  const std::string install = sandbox.install().string();
  const auto runs = sandbox.recordedRuns();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[1], (std::vector<std::string>{install + "/6.8.0.1/exitcount.exe", "|6.8.0.1|7|u|"}));
  EXPECT_EQ(runs[2], (std::vector<std::string>{install + "/6.8.0.1/veyorun.exe", "-unreg"}));

  const std::string log = sandbox.setupLog();
  for (const std::string& line : {
           std::string("] \r\n\r\nUninstall start, command line is -silence\r\n"),
           std::string("] VeyoUninstallControl::uninstall, run model is 1.\r\n"),
           "] VeyoUninstallControl::_initPath, current path is : " + install + "/\r\n",
           "] para is -silencedelete -path \"" + install + "\"\r\n",
           "] \r\n\r\nUninstall start, command line is -silencedelete -path \"" + install + "\"\r\n",
           std::string("] VeyoUninstallControl::uninstall, run model is 3.\r\n"),
           std::string("] VeyoFileCleaner::execute begin.\r\n"),
           "] Begin delete files, directory is " + install + "/\r\n",
           "] delete file " + install + "/canary link success\r\n",
           std::string("] End delete files.\r\n"),
       }) {
    EXPECT_TRUE(Contains(log, line)) << line;
  }
}

TEST(SilentRemoval, ACopyInsideTheFolderItEmptiesFinishesItsWork) {
  UninstallSandbox sandbox;
  const auto program = sandbox.addProgramCopy();
  sandbox.addNestedFiles();
  ASSERT_TRUE(RunToEnd(program, {"-silencedelete", "-path", sandbox.install().string()}));
  EXPECT_FALSE(std::filesystem::exists(sandbox.install()));
  EXPECT_TRUE(Contains(sandbox.setupLog(), "] End delete files.\r\n"));
}

// A deep installation folder with the client running from it.
TEST(SilentRemoval, EndsTheProgramsOfAFolderPast260Characters) {
  UninstallSandbox sandbox(313);
  ASSERT_GE(sandbox.installFolder().size(), 313u);
  const auto program = sandbox.addProgramCopy();
  sandbox.addNestedFiles();
  const DWORD client = sandbox.start(sandbox.addFakeProgram("Veyo.exe"));
  ASSERT_TRUE(WaitUntil([&] { return sandbox.recordedRuns().size() == 1; }, std::chrono::seconds(30)));
  ASSERT_TRUE(RunToEnd(program, {"-silencedelete", "-path", sandbox.install().string()}));
  EXPECT_TRUE(WaitUntil([&] { return !sandbox.running(client); }, std::chrono::seconds(10)));
  EXPECT_FALSE(std::filesystem::exists(sandbox.install()));
  EXPECT_TRUE(Contains(sandbox.setupLog(), "] End delete files.\r\n"));
}

// The run model as the program reads it from its real command line. The interactive run shows its
// prompt (offscreen here) and waits for an answer: its rows read the log line, then end the program.
TEST(SilentRemoval, ReadsTheRunModelFromItsOwnCommandLine) {
  struct Case {
    std::vector<std::string> arguments;
    int model;
  };
  UninstallSandbox sandbox;
  const auto program = sandbox.addProgramCopy();
  const std::string install = sandbox.install().string();
  const Case cases[] = {
      {{}, 0},
      {{"-SILENCE"}, 0},
      {{"-delete"}, 0},
      {{"-delete", "-path", install + "-missing"}, 0},
      {{"-silencedelete", "-path=" + install}, 3},
  };
  for (const Case& c : cases) {
    const std::size_t before = sandbox.setupLog().size();
    const std::string line = "] VeyoUninstallControl::uninstall, run model is " + std::to_string(c.model) + ".\r\n";
    if (c.model == 0) {
      ks_testing::ChildProcess::Options options;
      options.captureOutput = false;
      ks_testing::ChildProcess prompt(program.string(), c.arguments, options);
      EXPECT_TRUE(WaitUntil([&] { return Contains(sandbox.setupLog().substr(before), line); }))
          << sandbox.setupLog().substr(before);
      prompt.kill();
      prompt.wait(std::chrono::seconds(10));
    } else {
      ASSERT_TRUE(RunToEnd(program, c.arguments));
      EXPECT_TRUE(Contains(sandbox.setupLog().substr(before), line)) << sandbox.setupLog().substr(before);
    }
    EXPECT_EQ(std::filesystem::exists(program), c.model == 0);
  }
  EXPECT_FALSE(std::filesystem::exists(sandbox.veyoData() / "setup" / "uninstall"));
}

// Windows that no one could see would wait for an answer for ever: the models that show them end
// at once, removing and copying nothing, with one line on standard error; so they do when DISPLAY
// names an X server that is not there (as after the ssh session that set it has ended). The silent
// models need no display.
TEST(SilentRemoval, WithoutADisplayOnlyTheSilentModelsRun) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::string output;  // all of standard output and error
  };
  UninstallSandbox sandbox;
  const std::string install = sandbox.install().string();
  const std::vector<std::string> neither = {"DISPLAY", "QT_QPA_PLATFORM"};
  const std::vector<std::string> gone = {"DISPLAY=:987654", "QT_QPA_PLATFORM"};
  const std::string noneSet =
      "uninstall: no display for the windows (neither DISPLAY nor QT_QPA_PLATFORM is set), nothing removed\n";
  const std::string cannotOpen = "uninstall: no display for the windows (the display :987654 cannot be opened), nothing "
                                 "removed\n";
  const Case cases[] = {
      {{}, neither, noneSet},
      {{"-delete", "-path", install}, neither, noneSet},
      {{"-silencedelete", "-path", install}, neither, ""},
      {{}, gone, cannotOpen},
      {{"-delete", "-path", install}, gone, cannotOpen},
      {{"-silencedelete", "-path", install}, gone, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment[0] + (c.arguments.empty() ? "" : " " + c.arguments[0]));
    const std::filesystem::path program = sandbox.install() / "UnInstall.exe";
    sandbox.addNestedFiles();
    if (!std::filesystem::exists(program)) sandbox.addProgramCopy();
    const std::size_t before = sandbox.setupLog().size();
    ks_testing::ChildProcess::Options options;
    options.environment = c.environment;
    std::vector<std::string> shell = {"-c", "exec \"$0\" \"$@\" 2>&1", program.string()};
    shell.insert(shell.end(), c.arguments.begin(), c.arguments.end());
    ks_testing::ChildProcess run("/bin/sh", shell, options);
    const std::optional<std::string> output = run.readToEnd(std::chrono::seconds(60));
    const bool refused = !c.output.empty();
    EXPECT_EQ(run.exitCode(std::chrono::seconds(60)), refused ? 1 : 0);
    EXPECT_EQ(output, c.output);
    const std::string log = sandbox.setupLog().substr(before);
    EXPECT_EQ(Contains(log, "] VeyoUninstallControl::uninstall, no display for the windows, nothing removed.\r\n"), refused)
        << log;
    EXPECT_FALSE(std::filesystem::exists(sandbox.veyoData() / "setup" / "uninstall"));
    EXPECT_EQ(std::filesystem::exists(sandbox.install() / "config.ini"), refused);
  }
}

TEST(SilentRemoval, ProgramStartedFromAnUnsafeFolderCopiesNothing) {
  UninstallSandbox sandbox;
  // The program lies directly in the home folder: its own folder must never be emptied.
  const auto program = sandbox.home().path() / "UnInstall.exe";
  std::filesystem::copy_file(sandbox.addProgramCopy(), program);
  EXPECT_EQ(RunProgram(program, {"-silence"}), 1);  // nothing started is no success
  EXPECT_FALSE(std::filesystem::exists(sandbox.veyoData() / "setup" / "uninstall"));
  EXPECT_TRUE(Contains(sandbox.setupLog(), "it is the home folder or holds it\r\n"));
  EXPECT_TRUE(std::filesystem::exists(sandbox.install() / "UnInstall.exe"));
}

// An argument that holds a double quote with a blank or "=" cannot be carried by the command line:
// its tokens would name "<folder>/a" and so remove a folder the user never named.
TEST(SilentRemoval, ACommandLineThatCannotBeReadFaithfullyRemovesNothing) {
  UninstallSandbox sandbox;
  const auto program = sandbox.addProgramCopy();
  const std::filesystem::path root = sandbox.install().parent_path();
  std::filesystem::create_directories(root / "a");
  std::ofstream(root / "a" / "keep.txt") << "keep";
  for (const std::string& path : {root.string() + "/a\" b", root.string() + "/a\"=b", root.string() + "/a\" -path \""}) {
    std::filesystem::create_directories(path);
    const std::size_t before = sandbox.setupLog().size();
    EXPECT_EQ(RunProgram(program, {"-silencedelete", "-path", path}), 1) << path;
    EXPECT_TRUE(std::filesystem::exists(root / "a" / "keep.txt")) << path;
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
    const std::string log = sandbox.setupLog().substr(before);
    EXPECT_TRUE(Contains(log, "] VeyoUninstallControl::uninstall, the command line cannot be read faithfully, nothing "
                              "removed.\r\n"))
        << log;
    EXPECT_FALSE(Contains(log, "run model is")) << log;
  }
  EXPECT_TRUE(std::filesystem::exists(program));
  EXPECT_FALSE(std::filesystem::exists(sandbox.veyoData() / "setup" / "uninstall"));
}

// The removal runs in its own mount namespace, where a folder of the same file system is bound into
// the installation and a tmpfs is mounted there too: neither is entered.
TEST(SilentRemoval, NeverEntersAMountPointInsideTheInstallation) {
  UninstallSandbox sandbox;
  const auto program = sandbox.addProgramCopy();
  sandbox.addNestedFiles();
  const std::filesystem::path outside = sandbox.home().path() / "outside";
  std::filesystem::create_directories(outside / "inner");
  std::ofstream(outside / "canary.txt") << "still here";
  std::ofstream(outside / "inner" / "deep.txt") << "deep";
  const std::filesystem::path bound = sandbox.install() / "skins" / "bound";
  const std::filesystem::path memory = sandbox.install() / "memory";
  std::filesystem::create_directories(bound);
  std::filesystem::create_directories(memory);
  if (geteuid() != 0) GTEST_SKIP() << "mounting in a private mount namespace needs root";
  const std::string outsideText = outside.string(), boundText = bound.string(), memoryText = memory.string();
  const std::string mounted = (sandbox.home().path() / "mounted").string();
  const std::string mark = memoryText + "/inside tmpfs.txt";
  // Runs between fork and exec: system calls only, nothing that allocates.
  const auto inNamespace = [&] {
    if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    if (mount(outsideText.c_str(), boundText.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
    if (mount("veyo-test", memoryText.c_str(), "tmpfs", 0, "size=1m") != 0) return false;
    const int file = open(mark.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (file < 0) return false;
    close(file);
    return open(mounted.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644) >= 0;
  };
  // What is left whole is left: the run does not end as a success.
  ASSERT_EQ(RunProgram(program, {"-silencedelete", "-path", sandbox.install().string()}, inNamespace), 1);
  ASSERT_TRUE(std::filesystem::exists(mounted)) << "the mounts were not made";
  EXPECT_TRUE(std::filesystem::exists(outside / "canary.txt"));
  EXPECT_TRUE(std::filesystem::exists(outside / "inner" / "deep.txt"));
  // The rest went; the mount points stay, and so does the installation folder that holds them.
  EXPECT_FALSE(std::filesystem::exists(sandbox.install() / "config.ini"));
  EXPECT_FALSE(std::filesystem::exists(sandbox.install() / "skins" / "默认"));
  EXPECT_TRUE(std::filesystem::is_directory(bound));
  EXPECT_TRUE(std::filesystem::is_directory(memory));
  const std::string log = sandbox.setupLog();
  for (const std::filesystem::path& point : {bound, memory}) {
    EXPECT_TRUE(Contains(log, "] deleteFolderContents, " + point.string() +
                                  " is a mount point or cannot be examined; it is left whole\r\n"))
        << log;
  }
  EXPECT_TRUE(Contains(log, "] RemoveDirectory " + sandbox.install().string() + "/ fail, last error is "));
}

// The setup log made a link to a file elsewhere, or a FIFO: the removal ends as always, the file
// pointed at is untouched, and standard error says that no log is kept.
TEST(SilentRemoval, AHostileSetupLogIsNeitherFollowedNorWaitedFor) {
  struct Case {
    const char* what;
    std::vector<std::string> options;  // before "-path <installation>"
    std::string reason;
  };
  const Case cases[] = {
      {"link", {"-silencedelete"}, " is a symbolic link"},
      {"fifo", {"-silencedelete"}, " is not a regular file"},
      {"fifo", {"-delete"}, " is not a regular file"},
  };
  for (const Case& c : cases) {
    UninstallSandbox sandbox;
    const auto program = sandbox.addProgramCopy();
    sandbox.addNestedFiles();
    const std::filesystem::path big = sandbox.home().path() / "big.txt";
    const std::string content(2 * 1024 * 1024, 'b');
    std::ofstream(big, std::ios::binary) << content;
    std::filesystem::create_directories(sandbox.setupLogFile().parent_path());
    if (std::string(c.what) == "link") {
      std::filesystem::create_symlink(big, sandbox.setupLogFile());
    } else {
      ASSERT_EQ(mkfifo(sandbox.setupLogFile().c_str(), 0644), 0);
    }
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {"-path", sandbox.install().string()});
    const std::string expected = "uninstall: no setup log is kept: " + sandbox.setupLogFile().string() + c.reason;
    if (c.options[0] == "-delete") {
      // The window waits for its user once the folder has gone; it is shown offscreen here.
      ks_testing::ChildProcess::Options options;
      options.environment = {"QT_QPA_PLATFORM=offscreen"};
      std::vector<std::string> shell = {"-c", "exec \"$0\" \"$@\" 2>&1", program.string()};
      shell.insert(shell.end(), arguments.begin(), arguments.end());
      ks_testing::ChildProcess removal("/bin/sh", shell, options);
      EXPECT_TRUE(removal.waitForLine(expected, std::chrono::seconds(30)).has_value()) << c.what;
      EXPECT_TRUE(WaitUntil([&] { return !std::filesystem::exists(sandbox.install()); }, std::chrono::seconds(60)))
          << c.what;
      removal.kill();
    } else {
      const Outcome run = RunWithOutput(program, arguments);
      EXPECT_EQ(run.exitCode, 0) << c.what << run.output;
      EXPECT_TRUE(Contains(run.output, expected + "\n")) << c.what << run.output;
      EXPECT_FALSE(std::filesystem::exists(sandbox.install())) << c.what;
    }
    std::ifstream in(big, std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == content) << c.what;
  }
}

// The setup folder made a link to another folder: "-silence" copies nothing into it, empties
// nothing there, and fails.
TEST(SilentRemoval, ALinkedSetupFolderIsLeftAloneAndTheSilentRunFails) {
  UninstallSandbox sandbox;
  const auto program = sandbox.addProgramCopy();
  const std::filesystem::path outside = sandbox.home().path() / "outside";
  std::filesystem::create_directories(outside / "uninstall" / "{00000000-0000-4000-8000-000000000000}");
  std::ofstream(outside / "uninstall" / "{00000000-0000-4000-8000-000000000000}" / "uninstall.exe") << "keep";
  std::ofstream(outside / "unistV2.log") << "keep";
  const std::filesystem::path setup = sandbox.veyoData() / "setup";
  std::filesystem::remove_all(setup);
  std::filesystem::create_directory_symlink(outside, setup);
  const auto before = Listing(outside);
  const Outcome run = RunWithOutput(program, {"-silence"});
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_EQ(Listing(outside), before);
  EXPECT_TRUE(Contains(run.output, "uninstall: no setup log is kept: " + setup.string() + " is a symbolic link\n"))
      << run.output;
  EXPECT_TRUE(std::filesystem::exists(sandbox.install() / "UnInstall.exe"));
}

// A FIFO as "ProductInfo.txt" is not waited for: the number is 1, and the log says why.
TEST(SilentRemoval, AFifoAsProductInfoDoesNotHoldTheRemoval) {
  UninstallSandbox sandbox;
  const auto program = sandbox.addProgramCopy();
  sandbox.addSiblings();
  const std::filesystem::path info = winport::Utf16ToUtf8(productInfoFolder(sandbox.installFolder())) + "ProductInfo.txt";
  ASSERT_EQ(mkfifo(info.c_str(), 0644), 0);
  const Outcome run = RunWithOutput(program, {"-silencedelete", "-path", sandbox.install().string()});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_FALSE(std::filesystem::exists(sandbox.install()));
  EXPECT_TRUE(Contains(sandbox.setupLog(),
                       "] VeyoFileCleaner::productInfoNumber, refused: " + info.string() + " is not a regular file\r\n"))
      << sandbox.setupLog();
  const auto runs = sandbox.recordedRuns();
  ASSERT_FALSE(runs.empty());
  EXPECT_EQ(runs[0], (std::vector<std::string>{sandbox.install().string() + "/6.8.0.1/exitcount.exe", "|6.8.0.1|1|u|"}));
}

// Something that cannot be removed is logged, the rest goes, and the run ends with exit code 1:
// a failure is not reported as success.
TEST(SilentRemoval, WhatCannotBeRemovedMakesTheRunFail) {
  UninstallSandbox sandbox;
  const auto program = sandbox.addProgramCopy();
  sandbox.addNestedFiles();
  const std::filesystem::path stuck = sandbox.addStuckFile();
  const uninstall_testing::Unremovable keep(stuck);
  if (!keep.held()) GTEST_SKIP() << "this file system or user cannot keep a file from being deleted";
  EXPECT_EQ(RunProgram(program, {"-silencedelete", "-path", sandbox.install().string()}), 1);
  EXPECT_TRUE(std::filesystem::exists(stuck));
  EXPECT_FALSE(std::filesystem::exists(sandbox.install() / "config.ini"));
  EXPECT_TRUE(Contains(sandbox.setupLog(), "] delete file " + stuck.string() + " fail, last error is 5\r\n"))
      << sandbox.setupLog();
}

// "-silence" whose copy cannot be made starts nothing, leaves no part of a copy and fails: the copies'
// folder unwritable, or (where a private mount namespace can be made) a full disk under it.
TEST(SilentRemoval, ASilentRunWhoseCopyCannotBeMadeFailsAndLeavesNoPartOfIt) {
  UninstallSandbox sandbox;
  const auto program = sandbox.addProgramCopy();
  sandbox.addNestedFiles();
  const std::filesystem::path copies = sandbox.veyoData() / "setup" / "uninstall";
  std::filesystem::create_directories(copies);
  {
    const uninstall_testing::Unremovable keep(copies);
    if (!keep.held()) GTEST_SKIP() << "this file system or user cannot keep a folder from being written";
    const Outcome run = RunWithOutput(program, {"-silence"});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_TRUE(std::filesystem::is_empty(copies));
    EXPECT_TRUE(Contains(sandbox.setupLog(), "] VeyoUninstallCore::prepareUninstall, copy file fail dest file is " +
                                                 copies.string() + "/{"))
        << sandbox.setupLog();
  }
  if (geteuid() != 0) GTEST_SKIP() << "a full disk needs a private mount namespace, which needs root";
  // The copies' folder a tmpfs far smaller than the program, seen by this run alone: the shell lists
  // it once the run has ended.
  const std::string where = copies.string();
  const auto inNamespace = [&] {
    return unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("veyo-test", where.c_str(), "tmpfs", 0, "size=64k") == 0;
  };
  ks_testing::ChildProcess::Options options;
  options.beforeStart = inNamespace;
  const std::string script = "\"$0\" -silence 2>&1; echo \"exit $?\"; ls -A \"$1\"";
  ks_testing::ChildProcess run("/bin/sh", {"-c", script, program.string(), where}, options);
  const std::optional<std::string> output = run.readToEnd(std::chrono::seconds(60));
  ASSERT_TRUE(output.has_value());
  EXPECT_EQ(*output, "exit 1\n");
  EXPECT_TRUE(Contains(sandbox.setupLog(), ", last error is 112\r\n")) << sandbox.setupLog();
  EXPECT_TRUE(std::filesystem::exists(sandbox.install() / "config.ini"));
}

// A tree 3,000 folders deep under a common desktop limit of 1,024 descriptors goes whole.
TEST(SilentRemoval, ADeepTreeGoesUnderALowDescriptorLimit) {
  constexpr int kDepth = 3000;
  constexpr rlim_t kDescriptors = 1024;
  UninstallSandbox sandbox;
  const auto program = sandbox.addProgramCopy();
  sandbox.addDeepTree(kDepth);
  const auto lowLimit = [] {
    const rlimit limit{kDescriptors, kDescriptors};
    return setrlimit(RLIMIT_NOFILE, &limit) == 0;
  };
  EXPECT_EQ(RunProgram(program, {"-silencedelete", "-path", sandbox.install().string()}, lowLimit), 0)
      << sandbox.setupLog().substr(sandbox.setupLog().size() > 4000 ? sandbox.setupLog().size() - 4000 : 0);
  EXPECT_FALSE(std::filesystem::exists(sandbox.install()));
}

}  // namespace
