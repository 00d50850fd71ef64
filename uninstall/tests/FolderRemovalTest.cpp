/*
 * Checks the emptying of an installation folder that the removal check has opened. It must delete
 * links but never what they point at, refuse a path that is itself a link, and leave what a user
 * cannot enter or list, naming each part left. It must also leave a folder moved away mid-removal
 * and go on with the rest. Each test builds its tree in an UninstallSandbox and gathers what the
 * report callback is told, as paths, kinds and error codes. Where the removal logs a line, the
 * test also reads the setup log.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>

#include "FolderRemoval.h"
#include "RemovalFolderCheck.h"
#include "base/ErrorCodes.h"
#include "kernel/TextConversion.h"
#include "support/UninstallSandbox.h"
#include "testing/ChildProcess.h"

namespace {

using uninstall_testing::UninstallSandbox;
using uninstall_testing::Wide;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Formats one report as "file|folder <error> <path>", the form the child process prints and the
// expectations use. For example, a folder at /i/closed reported with error 5 gives "folder 5
// /i/closed".
std::string ReportLine(const std::u16string& path, RemovedKind kind, DWORD error) {
  return std::string(kind == RemovedKind::File ? "file " : "folder ") + std::to_string(error) + " " +
         winport::Utf16ToUtf8(path);
}

// Empties the folder the removal's check opened, as the cleaner does; false when it was refused.
bool deleteFolderContents(const std::u16string& folder, const RemovalReport& report) {
  // Any reason text from the open counts as a refusal, and then nothing is deleted. Otherwise the
  // contents go through the opened folder's handle rather than by looking the path up again.
  RemovalFolder opened;
  if (!openRemovalFolder(folder, opened).empty()) return false;
  return deleteFolderContentsAt(opened.folder.get(), opened.path, report);
}

// Only the folder's direct entries, not recursed, so a test can name what was left at the top
// level.
std::set<std::string> Children(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Three links (to a file, to a folder, and to nothing) must each be reported as a file and deleted
// as one. The tree they point into must stay as it was, down to its byte counts.
TEST(FolderRemoval, DeletingNeverFollowsALink) {
  UninstallSandbox sandbox;
  const std::filesystem::path outside = sandbox.home().path() / "outside";
  std::filesystem::create_directories(outside / "keep");
  std::ofstream(outside / "canary.txt") << "alive";
  std::ofstream(outside / "keep" / "inner.txt") << "alive";
  sandbox.addNestedFiles();
  std::filesystem::create_symlink(outside / "canary.txt", sandbox.install() / "canary link");
  std::filesystem::create_directory_symlink(outside / "keep", sandbox.install() / "skins" / "folder link");
  std::filesystem::create_symlink(sandbox.install() / "nowhere", sandbox.install() / "dangling");

  std::vector<std::pair<std::string, DWORD>> reports;
  const auto report = [&](const std::u16string& file, RemovedKind kind, DWORD error) {
    EXPECT_EQ(kind, RemovedKind::File) << winport::Utf16ToUtf8(file);
    reports.emplace_back(winport::Utf16ToUtf8(file), error);
  };
  // True means the removal reports that everything went.
  EXPECT_TRUE(deleteFolderContents(sandbox.installFolder(), report));

  EXPECT_TRUE(std::filesystem::is_empty(sandbox.install()));
  const std::map<std::string, std::string> untouched{
      {"canary.txt", "file of 5 bytes"}, {"keep", "folder"}, {"keep/inner.txt", "file of 5 bytes"}};
  EXPECT_EQ(uninstall_testing::Listing(outside), untouched);
  const std::string base = sandbox.install().string();
  std::set<std::pair<std::string, DWORD>> expected{{base + "/canary link", ERROR_SUCCESS},
                                                   {base + "/dangling", ERROR_SUCCESS},
                                                   {base + "/config.ini", ERROR_SUCCESS},
                                                   {base + "/skins/folder link", ERROR_SUCCESS},
                                                   {base + "/skins/默认/theme.xml", ERROR_SUCCESS},
                                                   {base + "/skins/默认/images/logo 1.png", ERROR_SUCCESS}};
  const std::set<std::pair<std::string, DWORD>> reported(reports.begin(), reports.end());
  EXPECT_EQ(reported, expected);
  // The size check catches a path reported twice, which the set comparison alone would hide.
  EXPECT_EQ(reports.size(), expected.size());
}

// A path that is itself a link to the installation is refused, with or without a trailing slash.
// The installation keeps its files.
TEST(FolderRemoval, EmptyingALinkLeavesItsTargetAlone) {
  UninstallSandbox sandbox;
  sandbox.addNestedFiles();
  const std::filesystem::path link = sandbox.home().path() / "link to install";
  std::filesystem::create_directory_symlink(sandbox.install(), link);
  EXPECT_FALSE(deleteFolderContents(Wide(link), nullptr));
  EXPECT_FALSE(deleteFolderContents(Wide(link) + u"/", nullptr));
  EXPECT_TRUE(std::filesystem::exists(sandbox.install() / "config.ini"));
}

// As a user, whom permissions stop: a folder that can be listed but not entered is left with what it
// holds, each entry named as what it is; one that cannot even be listed is left whole, unless it is
// empty; everything else goes, as "rm -rf" does.
TEST(FolderRemoval, AsAUserAFolderItCannotEnterIsLeftWithWhatItHoldsAndTheRestGoes) {
  // The removal runs as a user without root, so the folder permissions stop it. It runs in a child
  // process started with the sandbox owner's options.
  UninstallSandbox sandbox(UninstallSandbox::Owner{uninstall_testing::UserWithoutRoot()});
  sandbox.addUnenterableFolders();
  sandbox.handOver();
  const std::u16string install = sandbox.installFolder();
  ks_testing::ChildProcess removal(
      [install] {
        // The child prints only the reports of entries left, one per line, and exits 1 when the
        // removal did not get everything.
        const bool whole = deleteFolderContents(install, [](const std::u16string& path, RemovedKind kind, DWORD error) {
          if (error != ERROR_SUCCESS) std::printf("%s\n", ReportLine(path, kind, error).c_str());
        });
        std::fflush(stdout);
        return whole ? 0 : 1;
      },
      sandbox.ownerOptions());
  const std::optional<std::string> output = removal.readToEnd(std::chrono::seconds(60));
  EXPECT_EQ(removal.exitCode(std::chrono::seconds(60)), 1);
  ASSERT_TRUE(output.has_value());
  std::set<std::string> reports;
  std::istringstream lines(*output);
  // Each left entry may be reported only once.
  for (std::string line; std::getline(lines, line);) EXPECT_TRUE(reports.insert(line).second) << "twice: " << line;
  const std::string base = sandbox.install().string();
  // The locked folder is named along with each entry it still holds. The closed folder is named
  // only by itself.
  const std::set<std::string> expected{"file 5 " + base + "/aaa_locked/inner.txt", "folder 5 " + base + "/aaa_locked/sub",
                                       "folder 5 " + base + "/aaa_locked", "folder 5 " + base + "/closed"};
  EXPECT_EQ(reports, expected);
  EXPECT_EQ(Children(sandbox.install()), (std::set<std::string>{"aaa_locked", "closed"}));
  const std::string log = sandbox.setupLog();
  EXPECT_TRUE(Contains(log, "] deleteFolderContents, " + base + "/aaa_locked cannot be entered; it is left with what it "
                            "holds\r\n"))
      << log;
  // Nothing was moved here, so the moved-folder log line must not appear.
  EXPECT_FALSE(Contains(log, "was moved")) << log;
}

// A folder moved away while the removal is inside it, out of the installation itself or out of a
// folder within: it is left, named, and the removal goes on with the rest; the folder it was moved
// out of goes when nothing else is in it.
TEST(FolderRemoval, AFolderMovedAwayDuringTheRemovalIsLeftAndTheRestGoes) {
  // Runs twice: once moving a folder that lies straight in the installation, once moving one a
  // level deeper.
  for (const char* moving : {"a", "c/deeper"}) {
    SCOPED_TRACE(moving);
    UninstallSandbox sandbox;
    for (const char* folder : {"a", "b", "c/deeper"}) {
      std::filesystem::create_directories(sandbox.install() / folder);
      for (int i = 0; i < 50; ++i) std::ofstream(sandbox.install() / folder / ("file " + std::to_string(i))) << i;
    }
    const std::filesystem::path elsewhere = sandbox.home().path() / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    const std::string movedFolder = (sandbox.install() / moving).string();
    bool moved = false;
    std::vector<std::string> left;
    const auto report = [&](const std::u16string& path, RemovedKind kind, DWORD error) {
      const std::string text = winport::Utf16ToUtf8(path);
      // On the first report from inside the chosen folder, that folder is renamed out of the
      // installation. The removal is therefore inside it when it goes.
      if (!moved && text.rfind(movedFolder + "/", 0) == 0) {
        std::filesystem::rename(movedFolder, elsewhere / "moved");
        moved = true;
      }
      if (error != ERROR_SUCCESS) left.push_back(ReportLine(path, kind, error));
    };
    EXPECT_FALSE(deleteFolderContents(sandbox.installFolder(), report));
    ASSERT_TRUE(moved);
    // Only the moved folder is reported as left, as a folder with error 3. Its files deleted
    // before the move count as successes.
    EXPECT_EQ(left, std::vector<std::string>{"folder 3 " + movedFolder});
    // Folder c must be gone too, since nothing else was left in it once its deeper folder moved.
    EXPECT_TRUE(std::filesystem::is_empty(sandbox.install())) << *Children(sandbox.install()).begin();
    EXPECT_TRUE(std::filesystem::is_directory(elsewhere / "moved"));
    EXPECT_TRUE(Contains(sandbox.setupLog(), "] deleteFolderContents, " + movedFolder +
                                                 " was moved during the removal; it is left with what it held\r\n"))
        << sandbox.setupLog();
  }
}

}  // namespace
