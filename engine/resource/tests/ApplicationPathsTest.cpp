/*
 * Tests how the application root and module folder are found from a program's path.
 * applicationRootUrlFor is checked directly on path texts, and the test binary's own folder is
 * compared with the /proc link. A probe program, copied into folders of chosen names, prints its
 * folder, module URL, root URL and home file; these are compared line by line.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "resource/ApplicationPaths.h"
#include "support/ProbeRun.h"
#include "support/Utf8.h"
#include "testing/BuildPaths.h"
#include "testing/TempHome.h"
#include "testing/TestName.h"

namespace {

namespace fs = std::filesystem;

using engine_testing::Utf8;

// One program path and the root URL expected for it.
struct RootCase {
  const char* program;
  const char* root;
};

class ApplicationRootTest : public ::testing::TestWithParam<RootCase> {};

// The program name is dropped. When its folder counts as a build folder the root is that folder's
// parent, else the folder itself.
TEST_P(ApplicationRootTest, BuildFoldersPointOneLevelUp) {
  EXPECT_EQ(Utf8(applicationRootUrlFor(GetParam().program)), GetParam().root);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ApplicationRootTest,
    ::testing::Values(RootCase {"/opt/veyo/Release/uninstall", "file:////opt/veyo"},
                      RootCase {"/opt/veyo/release/uninstall", "file:////opt/veyo"},
                      RootCase {"/opt/veyo/DEBUG/uninstall", "file:////opt/veyo"},
                      RootCase {"/opt/veyo/Rel/uninstall", "file:////opt/veyo"},
                      RootCase {"/opt/veyo/Win32xyz/uninstall", "file:////opt/veyo"},
                      RootCase {"/opt/veyo/d/uninstall", "file:////opt/veyo"},
                      RootCase {"/opt/veyo/Relx/uninstall", "file:////opt/veyo/Relx"},
                      RootCase {"/opt/veyo/bin/uninstall", "file:////opt/veyo/bin"},
                      RootCase {"C:\\Program Files\\Veyo\\Debug\\uninstall.exe", "file:///C:/Program Files/Veyo"},
                      // A program in the top folder has a folder name of nothing, which is no build folder.
                      RootCase {"/uninstall", "file:///"}),
    [](const ::testing::TestParamInfo<RootCase>& info) { return ks_testing::TestName(info.param.program); });

// Two folder names of 300 characters each: the root must keep the whole folder text, both when a
// build folder is dropped and when none is.
TEST(ApplicationPathsTest, LongPathIsTakenWhole) {
  const std::string folder = "/" + std::string(300, 'a') + "/" + std::string(300, 'b');
  EXPECT_EQ(Utf8(applicationRootUrlFor((folder + "/Release/uninstall").c_str())), "file:///" + folder);
  EXPECT_EQ(Utf8(applicationRootUrlFor((folder + "/bin/uninstall").c_str())), "file:///" + folder + "/bin");
}

TEST(ApplicationPathsTest, ThisProgramsFolder) {
  // The folder of the running test binary, read from the Linux /proc link.
  const std::string folder = fs::read_symlink("/proc/self/exe").parent_path().string();
  EXPECT_EQ(Utf8(applicationDirPath()), folder);
  EXPECT_EQ(Utf8(moduleDirectoryUrl()), "file:///" + folder);
}

// The probe program, copied into a folder of a chosen name; it finds the build's libraries through
// a "lib" beside that folder.
class ProbeInFolderTest : public ::testing::Test {
 protected:
  // Each call copies the probe into the folder and expects it to exit with status 0. The lib link
  // is made only when absent, since making an existing link throws.
  std::vector<std::string> runIn(const fs::path& folder) {
    fs::create_directories(folder);
    const fs::path libraries = folder.parent_path() / "lib";
    if (!fs::exists(libraries)) fs::create_directory_symlink(ks_testing::LibDir(), libraries);
    const fs::path program = folder / "probe";
    fs::copy_file(ks_testing::BinDir() / "engine_resource_path_probe", program);
    const engine_testing::ProbeResult result = engine_testing::RunProgram(program.string(), {});
    EXPECT_EQ(result.exitStatus, 0);
    return result.lines;
  }

  ks_testing::TempHome m_home;
};

struct FolderCase {
  const char* name;
  bool buildFolder;
};

class ProbeFolderNameTest : public ProbeInFolderTest, public ::testing::WithParamInterface<FolderCase> {};

// The four printed lines are the program's folder, the module URL of that folder, the root URL
// (the parent for a build folder) and the home file data.txt under the root.
TEST_P(ProbeFolderNameTest, HomeIsTheRootOfTheProgram) {
  const fs::path base = m_home.path();
  const fs::path folder = base / GetParam().name;
  const std::string root = GetParam().buildFolder ? base.string() : folder.string();
  EXPECT_EQ(runIn(folder), (std::vector<std::string> {"dir " + folder.string(), "module file:///" + folder.string(),
                                                       "root file:///" + root, "home " + root + "/data.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Folders, ProbeFolderNameTest,
                         ::testing::Values(FolderCase {"Release", true}, FolderCase {"release", true},
                                           FolderCase {"DEBUG", true}, FolderCase {"Rel", true},
                                           FolderCase {"Win32xyz", true}, FolderCase {"bin", false},
                                           FolderCase {"Releases of mine", true}, FolderCase {"Debian", false}),
                         [](const ::testing::TestParamInfo<FolderCase>& info) {
                           // Characters that are not letters or digits become '_', so "Releases of
                           // mine" is named Releases_of_mine.
                           std::string name;
                           for (char c : std::string(info.param.name)) name += std::isalnum(c) ? c : '_';
                           return name;
                         });

// Four names of 150 characters each, plus Release, give a path over 600 characters. Release counts
// as a build folder, so the root line must be the base.
TEST_F(ProbeInFolderTest, LongFolderPathIsTakenWhole) {
  fs::path base = m_home.path();
  for (int i = 0; i < 4; ++i) base /= std::string(150, static_cast<char>('a' + i));
  const fs::path folder = base / "Release";
  ASSERT_GT(folder.string().size(), 600u);
  const std::vector<std::string> lines = runIn(folder);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "dir " + folder.string());
  EXPECT_EQ(lines[2], "root file:///" + base.string());
}

}  // namespace
