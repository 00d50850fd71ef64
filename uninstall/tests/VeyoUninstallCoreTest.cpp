/*
 * Tests the uninstaller core inside a sandboxed home: spotting a running client by its exact name
 * and folder, the background check that reports "running" or "exited" to an observer, the
 * self-copy into a fresh GUID folder and the start of that copy, and the removal of registry
 * entries and shortcuts. Each test builds an UninstallSandbox, which gives it a home, an install
 * folder and a record file that the fake program appends its arguments to. Results are read back
 * through recordedRuns(), the setup log, the registry and the file system. Processes and checks
 * run apart from the test thread, so the tests poll with WaitUntil and a 30 s bound instead of
 * asserting at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "VeyoProcessChecker.h"
#include "VeyoUninstallCore.h"
#include "base/ErrorCodes.h"
#include "kernel/TextConversion.h"
#include "registry/Registry.h"
#include "support/RecordingObserver.h"
#include "support/RegistryLock.h"
#include "support/UninstallSandbox.h"
#include "testing/WaitUntil.h"
#include "testing/BuildPaths.h"

namespace {

using uninstall_testing::RecordingObserver;
using uninstall_testing::UninstallSandbox;
using ks_testing::WaitUntil;
using uninstall_testing::Wide;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Gives an empty list when the folder does not exist, so a copy root that was never made counts as
// holding no copies.
std::vector<std::filesystem::path> Children(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> children;
  if (!std::filesystem::exists(folder)) return children;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) children.push_back(entry.path());
  return children;
}

TEST(VeyoProcessChecker, FindsOnlyTheClientOfThisInstallationByItsExactName) {
  UninstallSandbox sandbox;
  const std::filesystem::path other = sandbox.home().path() / "other";
  std::filesystem::create_directories(other);
  // A real "Veyo.exe" that runs outside this installation, so it must not count for the sandbox's
  // install folder.
  std::filesystem::copy_file(ks_testing::BinDir() / "uninstall_fake_program", other / "Veyo.exe");
  sandbox.start(other / "Veyo.exe");
  sandbox.start(sandbox.addFakeProgram("veyo.exe"));  // the name differs in letter case
  // The fake program records a run as soon as it starts, so two records mean both processes are up
  // before the checker looks.
  ASSERT_TRUE(WaitUntil([&] { return sandbox.recordedRuns().size() == 2; }, std::chrono::seconds(30)));
  // Neither running process counts for this folder: one has the right name in another folder, and
  // the other has a name that differs only in letter case.
  EXPECT_FALSE(VeyoProcessChecker::isClientRunning(sandbox.installFolder()));
  // The other folder is passed in the same form installFolder() returns, ending in "/", and its
  // exactly named client is found.
  EXPECT_TRUE(VeyoProcessChecker::isClientRunning(Wide(other) + u"/"));

  const DWORD client = sandbox.start(sandbox.addFakeProgram("Veyo.exe"));
  EXPECT_TRUE(VeyoProcessChecker::isClientRunning(sandbox.installFolder()));
  // end() waits up to 10 s for the process to exit, so the very next check sees it gone.
  sandbox.end(client);
  EXPECT_FALSE(VeyoProcessChecker::isClientRunning(sandbox.installFolder()));
}

TEST(VeyoUninstallCore, CheckWaitsForTheRetryAndReportsTheClientGone) {
  // An ordinary installation folder, and one past Windows' 260 units.
  for (const std::size_t installPathLength : {std::size_t {0}, std::size_t {313}}) {
    SCOPED_TRACE(installPathLength);
    // With a length of 313, the sandbox keeps adding folders until the install path is at least
    // that many UTF-16 units long, which the next assertion checks.
    UninstallSandbox sandbox(installPathLength);
    ASSERT_GE(sandbox.installFolder().size(), installPathLength);
    const DWORD client = sandbox.start(sandbox.addFakeProgram("Veyo.exe"));
    RecordingObserver observer;
    VeyoUninstallCore core(&observer, u"");
    // install() has no closing "/", while the waiting-check test passes installFolder(), which has
    // one, so both forms of the path are exercised.
    core.setPath(Wide(sandbox.install()));
    core.startCheck();
    // startCheck returns at once, and the observer gets exactly one call per check, so the call
    // count tells when each check has ended.
    ASSERT_TRUE(WaitUntil([&] { return observer.record.calls().size() == 1; }, std::chrono::seconds(30)));
    core.startCheck();  // a retry while the client still runs: it is reported again
    ASSERT_TRUE(WaitUntil([&] { return observer.record.calls().size() == 2; }, std::chrono::seconds(30)));
    sandbox.end(client);
    core.startCheck();
    ASSERT_TRUE(WaitUntil([&] { return observer.record.calls().size() == 3; }, std::chrono::seconds(30)));
    EXPECT_EQ(observer.record.calls(), (std::vector<std::string>{"running", "running", "exited"}));
  }
}

TEST(VeyoUninstallCore, StoppingAWaitingCheckEndsItWithoutReport) {
  UninstallSandbox sandbox;
  sandbox.start(sandbox.addFakeProgram("Veyo.exe"));
  // Declared outside the block so that it outlives the core destroyed at the block's end and can
  // still be read afterwards.
  RecordingObserver observer;
  {
    VeyoUninstallCore core(&observer, u"");
    core.setPath(sandbox.installFolder());
    core.startCheck();
    ASSERT_TRUE(WaitUntil([&] { return observer.record.has("running"); }, std::chrono::seconds(30)));
  }
  // The client is still running when the core is destroyed, so a second report could only be
  // "exited". Its absence shows that destruction stops the waiting check without a report.
  EXPECT_EQ(observer.record.calls(), std::vector<std::string>{"running"});
}

class SelfCopyTest : public ::testing::Test {
 protected:
  UninstallSandbox sandbox;
  // Members are built in declaration order, so the sandbox already exists when its data folder is
  // used here.
  std::filesystem::path copyRoot = sandbox.veyoData() / "setup" / "uninstall";
  // The program copied is the fake program, which only records how it was started.
  std::u16string program = Wide(ks_testing::BinDir() / "uninstall_fake_program");
};

// A plain TEST that makes its own sandbox per case, so each case starts with an empty copy root
// and an empty run record.
TEST(SelfCopy, CopiesIntoOneFreshGuidFolderAndStartsTheCopy) {
  struct Case {
    bool silent;
    std::string option;
  };
  for (const Case& c : {Case{false, "-delete"}, Case{true, "-silencedelete"}}) {
    UninstallSandbox sandbox;
    const auto copyRoot = sandbox.veyoData() / "setup" / "uninstall";
    // The folder of an earlier removal. Expecting exactly one child afterwards shows that
    // prepareUninstall clears it before making the fresh folder.
    const auto leftover = copyRoot / "{00000000-0000-4000-8000-000000000000}";
    std::filesystem::create_directories(leftover);
    std::ofstream(leftover / "uninstall.exe") << "a copy of an earlier removal";

    // The second argument is the program that gets copied and started. Here it is the fake
    // program, so the copy's start can be read back from the record file.
    VeyoUninstallCore core(nullptr, Wide(ks_testing::BinDir() / "uninstall_fake_program"));
    core.setPath(sandbox.installFolder());  // with its closing "/"
    core.setSilent(c.silent);
    core.prepareUninstall();

    const auto copies = Children(copyRoot);
    // The leftover is gone and exactly one new folder is made, whatever its name.
    ASSERT_EQ(copies.size(), 1u);
    const std::string guid = copies[0].filename().string();
    EXPECT_TRUE(uninstall_testing::MatchesShape(guid, uninstall_testing::kGuidShape)) << guid;
    const auto copy = copies[0] / "uninstall.exe";
    // The copy keeps the owner's execute right, without which it could not be started.
    EXPECT_NE(std::filesystem::status(copy).permissions() & std::filesystem::perms::owner_exec,
              std::filesystem::perms::none);
    ASSERT_TRUE(WaitUntil([&] { return !sandbox.recordedRuns().empty(); }, std::chrono::seconds(30)));
    // The copy is started with its own path, the option matching the silent flag, and "-path" with
    // the install folder, whose closing "/" is dropped.
    EXPECT_EQ(sandbox.recordedRuns().back(),
              (std::vector<std::string>{copy.string(), c.option, "-path", sandbox.install().string()}));
    // The log shows the same arguments, with the path quoted and the line ended by CR LF.
    EXPECT_TRUE(Contains(sandbox.setupLog(),
                         "] para is " + c.option + " -path \"" + sandbox.install().string() + "\"\r\n"));
  }
}

TEST_F(SelfCopyTest, CopiesNothingForAFolderThatMustNotBeEmptied) {
  // The home itself, the file-system root and the data home: removing any of them would empty the
  // home or a folder that holds it.
  for (const std::filesystem::path& folder : {sandbox.home().path(), std::filesystem::path("/"), sandbox.home().dataHome()}) {
    VeyoUninstallCore core(nullptr, program);
    core.setPath(Wide(folder));
    core.prepareUninstall();
    EXPECT_TRUE(Children(copyRoot).empty()) << folder;
  }
  // Only the home's refusal is checked in the log. It names the folder with a closing "/" added.
  EXPECT_TRUE(Contains(sandbox.setupLog(), "] VeyoUninstallCore::prepareUninstall, nothing copied: " +
                                                sandbox.home().path().string() +
                                                "/ may not be removed, it is the home folder or holds it\r\n"));
  // The start is skipped too, so the fake program never records a run.
  EXPECT_TRUE(sandbox.recordedRuns().empty());
}

// A copy that is made but cannot run (here a file that is no program; a folder mounted without the
// right to run programs does the same) is removed with its folder, and the self-copy fails.
TEST_F(SelfCopyTest, ACopyThatCannotStartIsRemoved) {
  const std::filesystem::path notAProgram = sandbox.home().path() / "not a program";
  std::ofstream(notAProgram) << "plain text, no program\n";
  VeyoUninstallCore core(nullptr, Wide(notAProgram));
  core.setPath(sandbox.installFolder());
  // prepareUninstall returns false when the copy cannot be started.
  EXPECT_FALSE(core.prepareUninstall());
  EXPECT_TRUE(Children(copyRoot).empty());
  const std::string log = sandbox.setupLog();
  EXPECT_TRUE(Contains(log, "] runExeFile, CreateProcess return false, last error is 193.\r\n")) << log;
  // The GUID is fresh on each run, so the message is matched in two parts around it.
  EXPECT_TRUE(Contains(log, "] VeyoUninstallCore::prepareUninstall, the copy " + copyRoot.string() + "/{")) << log;
  EXPECT_TRUE(Contains(log, "/uninstall.exe could not be started; it is removed\r\n")) << log;
}

class TracesTest : public ::testing::Test {
 protected:
  UninstallSandbox sandbox;

  // Creates the key under HKEY_CURRENT_USER if needed and stores a string value. The size counts
  // the closing null at two bytes per unit: "Veyo" takes (4 + 1) * 2 = 10 bytes.
  static void SetValue(const char16_t* key, const char16_t* name, const char16_t* value) {
    HKEY opened = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &opened, nullptr),
              ERROR_SUCCESS);
    const std::u16string text = value;
    ASSERT_EQ(RegSetValueExW(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>((text.size() + 1) * 2)),
              ERROR_SUCCESS);
    RegCloseKey(opened);
  }
  static bool KeyExists(const char16_t* key) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
    RegCloseKey(opened);
    return true;
  }
  // Querying with no data buffer asks only for the size, which is enough to show that the value
  // exists.
  static bool ValueExists(const char16_t* key, const char16_t* name) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
    DWORD size = 0;
    const bool found = RegQueryValueExW(opened, name, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS;
    RegCloseKey(opened);
    return found;
  }
  // The content "[InternetShortcut]\n" is 19 bytes, the size the desktop listing expects for the
  // shortcut that stays.
  static void Touch(const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "[InternetShortcut]\n";
  }
};

constexpr char16_t kRunKey[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr char16_t kVeyoKey[] = u"Software\\kestrin\\veyo";
constexpr char16_t kUninstallKey[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Veyo6";

TEST_F(TracesTest, RemovesTheClientsRegistryEntriesAndNothingElse) {
  // Entries of the client, set next to a value and a key of other programs that must survive.
  SetValue(kRunKey, u"Veyo", u"\"/opt/veyo/Veyo.exe\" -autorun");
  SetValue(kRunKey, u"Other", u"/usr/bin/other");
  SetValue(kVeyoKey, u"InstallPath", u"/opt/veyo");
  SetValue(kUninstallKey, u"DisplayName", u"Veyo");
  // A sibling key under the same parent as the client's key, which must not be removed with it.
  SetValue(u"Software\\kestrin\\other", u"x", u"y");

  VeyoUninstallCore core(nullptr, u"");
  core.removeRegistryEntries();

  EXPECT_FALSE(ValueExists(kRunKey, u"Veyo"));
  EXPECT_TRUE(ValueExists(kRunKey, u"Other"));
  EXPECT_FALSE(KeyExists(kVeyoKey));
  EXPECT_FALSE(KeyExists(kUninstallKey));
  EXPECT_TRUE(KeyExists(u"Software\\kestrin\\other"));
}

// Setting a value under a subkey creates the client's key with that subkey.
TEST_F(TracesTest, KeepsTheClientsKeyWhileItHasSubkeys) {
  SetValue(u"Software\\kestrin\\veyo\\6.8", u"x", u"y");
  VeyoUninstallCore core(nullptr, u"");
  core.removeRegistryEntries();
  EXPECT_TRUE(KeyExists(kVeyoKey));
}

// A registry that another process holds locked keeps the entries: the removal waits a few seconds
// at most (the window's buttons wait for it), then says which entries stay and why.
TEST_F(TracesTest, ALockedRegistryEndsWithinItsBoundAndSaysWhatStays) {
  SetValue(kRunKey, u"Veyo", u"\"/opt/veyo/Veyo.exe\" -autorun");
  SetValue(kVeyoKey, u"InstallPath", u"/opt/veyo");
  // Atomic because the removal thread writes it while this thread polls it.
  std::atomic<bool> done{false};
  {
    registry_testing::RegistryLock lock;
    // Run on its own thread so that this thread can measure how long the removal takes against the
    // lock.
    std::thread removal([&] {
      VeyoUninstallCore core(nullptr, u"");
      core.removeRegistryEntries();
      done = true;
    });
    // Each call used to wait 10 s: three of them 30 s.
    const bool ended = WaitUntil([&] { return done.load(); }, std::chrono::seconds(20));
    // The thread is joined while the lock is still held, so the whole removal runs against the
    // locked registry.
    removal.join();
    EXPECT_TRUE(ended);
  }
  // With the lock released, both entries are still there: nothing was removed while the registry
  // was locked.
  EXPECT_TRUE(ValueExists(kRunKey, u"Veyo"));
  EXPECT_TRUE(KeyExists(kVeyoKey));
  const std::string log = sandbox.setupLog();
  for (const std::string entry : {"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run value Veyo",
                                  "HKEY_CURRENT_USER\\Software\\kestrin\\veyo"}) {
    EXPECT_TRUE(Contains(log, "] VeyoUninstallCore::removeRegistryEntries, " + entry +
                                  " not removed, last error is 33: another process holds the registry locked\r\n"))
        << log;
  }
  // The uninstall entry was not there: nothing to say of it.
  EXPECT_FALSE(Contains(log, "Uninstall\\Veyo6 not removed")) << log;
}

TEST_F(TracesTest, ABrokenRegistrySaysWhyEachEntryStays) {
  struct Case {
    const char* what;
    bool folder;
    std::string reason;
  };
  const Case cases[] = {
      {"corrupt", false, "last error is 1015: the registry is corrupt"},
      {"a folder", true, "last error is 1011: the registry cannot be opened"},
  };
  for (const Case& c : cases) {
    const std::filesystem::path database = sandbox.home().path() / (std::string("registry ") + c.what);
    if (c.folder) {
      std::filesystem::create_directories(database);
    } else {
      // 8192 bytes of one repeated letter make a database file that cannot be read as a registry.
      // A folder in its place is the other broken case.
      std::ofstream(database, std::ios::binary) << std::string(8192, 'Z');
    }
    // Points the registry at the broken database for the core built next.
    sandbox.home().setEnv("WINPORT_REGISTRY", database.string());
    // Only the log lines written after this point belong to this case, since both cases share one
    // log.
    const std::size_t before = sandbox.setupLog().size();
    VeyoUninstallCore core(nullptr, u"");
    core.removeRegistryEntries();
    const std::string log = sandbox.setupLog().substr(before);
    EXPECT_TRUE(Contains(log, "] VeyoUninstallCore::removeRegistryEntries, HKEY_CURRENT_USER\\Software\\kestrin\\veyo "
                              "not removed, " + c.reason + "\r\n"))
        << c.what << "\n" << log;
  }
}

TEST_F(TracesTest, RemovesTheShortcutsAndTheEmptiedMakerFolder) {
  const auto desktop = sandbox.home().desktop();
  const auto programs = sandbox.home().dataHome() / "applications" / "Programs";
  const auto startMenu = sandbox.home().dataHome() / "applications";
  // Three desktop shortcuts of the client, next to one of another program that must stay.
  for (const char* name : {"Veyo.lnk", "Veyo游戏大厅.lnk", "Veyo直播.lnk"}) Touch(desktop / name);
  Touch(desktop / "Other.lnk");
  Touch(programs / "Kestrin" / "Veyo.lnk");
  Touch(programs / "Kestrin" / "卸载Veyo.lnk");
  Touch(startMenu / "Veyo.lnk");

  VeyoUninstallCore core(nullptr, u"");
  core.removeShortcuts();

  // Only the other program's shortcut is left on the desktop, still with Touch's 19 bytes.
  EXPECT_EQ(uninstall_testing::Listing(desktop), (std::map<std::string, std::string>{{"Other.lnk", "file of 19 bytes"}}));
  // The maker folder goes once both of its shortcuts are removed.
  EXPECT_FALSE(std::filesystem::exists(programs / "Kestrin"));
  EXPECT_FALSE(std::filesystem::exists(startMenu / "Veyo.lnk"));
}

TEST_F(TracesTest, KeepsAMakerFolderThatHoldsOtherFiles) {
  const auto maker = sandbox.home().dataHome() / "applications" / "Programs" / "Kestrin";
  Touch(maker / "Veyo.lnk");
  Touch(maker / "Another product.lnk");
  VeyoUninstallCore core(nullptr, u"");
  core.removeShortcuts();
  EXPECT_FALSE(std::filesystem::exists(maker / "Veyo.lnk"));
  EXPECT_TRUE(std::filesystem::exists(maker / "Another product.lnk"));
}

TEST_F(TracesTest, RemovesNoShortcutWithoutADesktopFolder) {
  const auto maker = sandbox.home().dataHome() / "applications" / "Programs" / "Kestrin";
  Touch(maker / "Veyo.lnk");
  // With both variables empty, no desktop folder can be found.
  sandbox.home().setEnv("XDG_DESKTOP_DIR", "");
  sandbox.home().setEnv("HOME", "");
  VeyoUninstallCore core(nullptr, u"");
  core.removeShortcuts();
  // The shortcut outside the desktop stays as well, so no shortcut at all is removed when there is
  // no desktop folder.
  EXPECT_TRUE(std::filesystem::exists(maker / "Veyo.lnk"));
}

}  // namespace
