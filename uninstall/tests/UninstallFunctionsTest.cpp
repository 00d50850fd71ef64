/*
 * Tests the uninstaller's path and folder helpers against a sandboxed home, plus starting a
 * program with a bounded wait. A path is normalised into a lowercase, backslash-separated key. The
 * key's md5 hex names a per-installation folder under the data folder's setup directory. Each test
 * builds its own UninstallSandbox, whose environment the helpers read. Results are checked
 * together with the lines the helpers append to the setup log.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "UninstallFunctions.h"
#include "base/ErrorCodes.h"
#include "kernel/TextConversion.h"
#include "support/UninstallSandbox.h"
#include "testing/BuildPaths.h"

namespace {

using uninstall_testing::UninstallSandbox;
using uninstall_testing::Wide;

TEST(UninstallFunctions, NormalisePathGivesTheInstallersKey) {
  struct Case {
    std::u16string path;
    std::u16string expected;
  };
  // Separators of either kind collapse to one backslash and leading and trailing ones drop. Only
  // ASCII A-Z is lowercased, and a path of nothing but separators gives an empty key.
  const Case cases[] = {
      {u"/Opt//Veyo 安装/", u"opt\\veyo 安装"},
      {u"\\\\\\Opt\\\\\\\\Veyo 安装\\\\", u"opt\\veyo 安装"},
      {u"C:/Program Files (x86)/Veyo", u"c:\\program files (x86)\\veyo"},
      {u"ÄÖ/Ab", u"ÄÖ\\ab"},  // only A-Z change case
      {u"///", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(normalisePath(c.path), c.expected);
}

TEST(UninstallFunctions, Md5HexIsLowerCaseAndEmptyForNoData) {
  EXPECT_EQ(md5Hex("abc", 3), u"900150983cd24fb0d6963f7d28e17f72");
  // Zero length or null data yields an empty string rather than a digest of no bytes.
  EXPECT_EQ(md5Hex("abc", 0), u"");
  EXPECT_EQ(md5Hex(nullptr, 3), u"");
}

TEST(UninstallFunctions, ProductInfoFolderIsTheSameForSpellingsOfOneFolder) {
  UninstallSandbox sandbox;
  const std::u16string folder = productInfoFolder(u"/Opt/Veyo 安装/");
  const std::string key = "opt\\veyo 安装";
  // The folder is the data folder, "/setup/", the md5 of the UTF-8 normalised key, then "/". The
  // call also creates it on disk.
  EXPECT_EQ(folder, Wide(sandbox.veyoData()) + u"/setup/" + md5Hex(key.data(), static_cast<int>(key.size())) + u"/");
  EXPECT_TRUE(std::filesystem::is_directory(winport::Utf16ToUtf8(folder)));
  // Spellings that normalise to one key map to the same folder; any other key gives another.
  EXPECT_EQ(productInfoFolder(u"/opt//veyo 安装"), folder);
  EXPECT_NE(productInfoFolder(u"/opt/veyo 安装2"), folder);
}

TEST(UninstallFunctions, ApplicationDataFolderFailsWhenItDoesNotResolve) {
  UninstallSandbox sandbox;
  EXPECT_EQ(applicationDataFolder(), Wide(sandbox.veyoData()) + u"/");
  // With both variables empty the data folder no longer resolves, and every folder helper then
  // returns an empty string.
  sandbox.home().setEnv("XDG_DATA_HOME", "");
  sandbox.home().setEnv("HOME", "");
  EXPECT_EQ(applicationDataFolder(), u"");
  EXPECT_EQ(productInfoFolder(u"/opt/veyo"), u"");
}

// A link in place of one of the uninstaller's own folders is refused; nothing is made in the folder
// it points to. (A refused setup folder keeps no log either: the log lies in it.)
TEST(UninstallFunctions, OwnFoldersAreNeverReachedThroughALink) {
  const std::string key = winport::Utf16ToUtf8(productInfoKey(u"/opt/veyo"));
  const std::vector<std::string> ownFolders = {"kestrin", "kestrin/veyo", "kestrin/veyo/setup", "kestrin/veyo/setup/" + key};
  for (const std::string& linked : ownFolders) {
    UninstallSandbox sandbox;
    const std::filesystem::path outside = sandbox.home().path() / "outside";
    std::filesystem::create_directories(outside);
    const std::filesystem::path link = sandbox.home().dataHome() / linked;
    std::filesystem::remove_all(link);
    std::filesystem::create_directories(link.parent_path());
    std::filesystem::create_directory_symlink(outside, link);
    // A link at either of the two upper levels makes applicationDataFolder fail. A link at the
    // setup or key level fails only productInfoFolder.
    EXPECT_EQ(applicationDataFolder().empty(), linked == "kestrin" || linked == "kestrin/veyo") << linked;
    EXPECT_EQ(productInfoFolder(u"/opt/veyo"), u"") << linked;
    EXPECT_TRUE(std::filesystem::is_empty(outside)) << linked;
    // The log is searched only for entries longer than the key, such as the key-level one; a
    // refused setup folder has nowhere to keep its log.
    if (linked.size() > key.size()) {
      EXPECT_NE(sandbox.setupLog().find("] productInfoFolder, refused: " + link.string() + " is a symbolic link\r\n"),
                std::string::npos)
          << sandbox.setupLog();
    }
  }
}

TEST(UninstallFunctions, RunExeFileStartsTheProgramWithItsParameters) {
  UninstallSandbox sandbox;
  const auto program = sandbox.addFakeProgram("6.8.0.1/exitcount.exe");
  // The quoted parameter arrives unquoted as one argument. The missing program is never recorded,
  // and its CreateProcess failure is logged with error 2.
  runExeFile(Wide(program), u"\"|6.8.0.1|7|u|\"", true);
  runExeFile(Wide(sandbox.install() / "missing.exe"), u"-unreg", true);
  const std::vector<std::vector<std::string>> expected{{program.string(), "|6.8.0.1|7|u|"}};
  EXPECT_EQ(sandbox.recordedRuns(), expected);
  EXPECT_NE(sandbox.setupLog().find("] runExeFile, CreateProcess return false, last error is 2.\r\n"),
            std::string::npos);
}

TEST(UninstallFunctions, RunExeFileGivesUpWaitingAtTheLimit) {
  UninstallSandbox sandbox;
  // A 200 ms wait limit against a 6 s linger: returning well under 5 s shows the wait was cut
  // short and logged as a timeout.
  sandbox.home().setEnv("VEYO_UNINSTALL_WAIT_MS", "200");
  sandbox.home().setEnv("VEYO_FAKE_LINGER_MS", "6000");
  const auto program = sandbox.addFakeProgram("6.8.0.1/veyorun.exe");
  const auto before = std::chrono::steady_clock::now();
  runExeFile(Wide(program), u"-unreg", true);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(5000));
  EXPECT_NE(sandbox.setupLog().find("] runExeFile, WaitForSingleObject timeout.\r\n"), std::string::npos);
}

}  // namespace
