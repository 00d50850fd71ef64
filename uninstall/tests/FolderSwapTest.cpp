// A folder above the installation swapped for a link to a decoy while the removal runs (the user's
// own mistake, or another process of the user's): the removal goes on in the very folder it checked,
// and nothing of the decoy is deleted or started. And a folder above it that another user owns is
// refused before anything is removed, since that user could swap it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <vector>

#include "VeyoUninstallControl.h"
#include "core/KsCommandLine.h"
#include "support/RecordingObserver.h"
#include "support/UninstallSandbox.h"
#include "testing/ChildProcess.h"
#include "testing/WaitUntil.h"

namespace {

using ks_testing::ChildProcess;
using ks_testing::WaitUntil;
using uninstall_testing::Listing;
using uninstall_testing::UninstallSandbox;
using uninstall_testing::Wide;

constexpr int kRuns = 20;
constexpr std::chrono::seconds kDeadline {60};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The test's own user, and a user whom permissions stop when the test runs as root.
std::vector<uid_t> Owners() {
  std::vector<uid_t> owners{geteuid()};
  if (uninstall_testing::UserWithoutRoot() != geteuid()) owners.push_back(uninstall_testing::UserWithoutRoot());
  return owners;
}

// "-silencedelete -path <folder>" without a display, as the sandbox's owner, driven as the program's
// entry drives it, in a forked copy of this process: the build may lie where that user cannot reach
// it, and eighty runs of the whole program would cost the start of its application eighty times.
ChildProcess StartRemoval(UninstallSandbox& sandbox, const std::filesystem::path& folder,
                          const std::vector<std::string>& environment) {
  ks_testing::ChildProcessOptions options = sandbox.ownerOptions();
  options.captureOutput = false;
  options.environment.insert(options.environment.end(), environment.begin(), environment.end());
  const std::u16string line = u"uninstall.exe -silencedelete -path \"" + Wide(folder) + u"\"";
  return ChildProcess(
      [line] {
        uninstall_testing::CallRecord record;
        VeyoUninstallControl control(std::make_unique<uninstall_testing::RecordingView>(record));
        const int model = control.uninstall(KsCommandLine(KsString(line.c_str())), false);
        return model < 0 ? 1 : control.finish(0);
      },
      options);
}

// A copy of the installation's shape, whose sibling programs leave a mark when started.
void MakeDecoy(const std::filesystem::path& decoy, const std::filesystem::path& mark) {
  std::filesystem::create_directories(decoy / "6.8.0.1");
  std::filesystem::create_directories(decoy / "skins");
  std::ofstream(decoy / "config.ini") << "the decoy's own file\n";
  std::ofstream(decoy / "skins" / "theme.xml") << "<decoy/>\n";
  for (const char* sibling : {"exitcount.exe", "veyorun.exe"}) {
    std::ofstream(decoy / "6.8.0.1" / sibling) << "#!/bin/sh\necho \"$0\" >> \"" << mark.string() << "\"\n";
    std::filesystem::permissions(decoy / "6.8.0.1" / sibling, std::filesystem::perms::owner_all |
                                                                  std::filesystem::perms::group_read |
                                                                  std::filesystem::perms::others_read);
  }
}

// A sandbox whose "Programs" (the folder above the installation) is swapped for a link to "decoy",
// a folder of the same shape whose sibling programs leave a mark when started.
struct SwapRig {
  explicit SwapRig(uid_t owner) : sandbox(UninstallSandbox::Owner{owner}) {
    MakeDecoy(decoyRoot / sandbox.install().filename(), mark);
  }

  UninstallSandbox sandbox;
  const std::filesystem::path programs = sandbox.install().parent_path();
  const std::filesystem::path moved = sandbox.home().path() / "Programs moved";
  const std::filesystem::path decoyRoot = sandbox.home().path() / "decoy";
  const std::filesystem::path mark = sandbox.home().path() / "decoy programs started";
  const std::filesystem::path release = sandbox.home().path() / "siblings may end";
};

// Twenty removals, each in a fresh sandbox, taking turns between the owners, each with the folder
// above the installation swapped once the first sibling has started (or, every other run without
// lingering, the second), the siblings held until the swap is done when `lingering`.
void SwapDuringRemovals(bool lingering) {
  const std::vector<uid_t> owners = Owners();
  for (int run = 0; run < kRuns; ++run) {
    SwapRig rig(owners[static_cast<std::size_t>(run) % owners.size()]);
    UninstallSandbox& sandbox = rig.sandbox;
    SCOPED_TRACE("run " + std::to_string(run) + " as uid " + std::to_string(sandbox.owner()));
    sandbox.addSiblings();
    sandbox.addNestedFiles();
    sandbox.handOver();
    const auto decoyBefore = Listing(rig.decoyRoot);
    const std::size_t siblingsBefore = sandbox.recordedRuns().size();
    const std::size_t afterSiblings = lingering ? 1 : 1 + run / 2 % 2;
    std::vector<std::string> environment;
    if (lingering) environment.push_back("VEYO_FAKE_HOLD_UNTIL=" + rig.release.string());
    ChildProcess removal = StartRemoval(sandbox, sandbox.install(), environment);
    ASSERT_TRUE(WaitUntil([&] { return sandbox.recordedRuns().size() >= siblingsBefore + afterSiblings; }, kDeadline))
        << sandbox.setupLog();
    std::filesystem::rename(rig.programs, rig.moved);
    std::filesystem::create_directory_symlink(rig.decoyRoot, rig.programs);
    if (lingering) std::ofstream(rig.release).close();

    EXPECT_EQ(removal.exitCode(kDeadline), 0) << sandbox.setupLog();
    EXPECT_EQ(Listing(rig.decoyRoot), decoyBefore);
    EXPECT_FALSE(std::filesystem::exists(rig.mark)) << "a program of the decoy was started";
    EXPECT_FALSE(std::filesystem::exists(rig.moved / sandbox.install().filename())) << "the installation went whole";
    EXPECT_EQ(sandbox.recordedRuns().size(), siblingsBefore + 2) << "both siblings of the installation ran";

    if (testing::Test::HasFailure()) return;
  }
}

TEST(FolderSwap, AFolderAboveSwappedDuringALingeringSiblingChangesNothing) { SwapDuringRemovals(true); }

TEST(FolderSwap, AFolderAboveSwappedWhileSiblingsEndAtOnceChangesNothing) { SwapDuringRemovals(false); }

// The victim's installation in a folder of another user, who could swap that folder for a link to
// the victim's own files: refused, nothing removed, and the run fails.
TEST(FolderSwap, AnInstallationInAnotherUsersFolderIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can make a folder of another user";
  for (const uid_t victim : Owners()) {
    SCOPED_TRACE("as uid " + std::to_string(victim));
    UninstallSandbox sandbox(UninstallSandbox::Owner{victim});
    const std::filesystem::path shared = sandbox.home().path() / "shared";
    std::filesystem::create_directories(shared / "Veyo");
    std::ofstream(shared / "Veyo" / "config.ini") << "the victim's\n";
    sandbox.handOver();
    const uid_t other = victim == 65534 ? 65533 : 65534;
    ASSERT_EQ(chown(shared.c_str(), other, other), 0);
    const auto before = Listing(shared);

    ChildProcess removal = StartRemoval(sandbox, shared / "Veyo", {});
    EXPECT_EQ(removal.exitCode(kDeadline), 1);
    EXPECT_EQ(Listing(shared), before);
    EXPECT_TRUE(Contains(sandbox.setupLog(), "] VeyoUninstallControl::isPathValid, path " + (shared / "Veyo").string() +
                                                 " refused: it lies in " + shared.string() +
                                                 ", which belongs to another user\r\n"))
        << sandbox.setupLog();
  }
}

}  // namespace
