#include <gtest/gtest.h>

#include <fstream>

#include "RemovalFolderCheck.h"
#include "support/UninstallSandbox.h"
#include "testing/TempHome.h"

namespace {

using uninstall_testing::Wide;

TEST(RemovalFolderCheck, RefusesFoldersWhoseRemovalWouldHurtTheUser) {
  ks_testing::TempHome home;
  const std::filesystem::path root = std::filesystem::canonical(home.path());
  std::filesystem::create_directories(root / "install");
  std::ofstream(root / "plain.txt") << "x";
  std::filesystem::create_directory_symlink(root / "install", root / "link");
  const std::filesystem::path user = root / "users" / "me";
  std::filesystem::create_directories(user);
  home.setEnv("HOME", user.string());
  struct Case {
    std::filesystem::path path;
    std::u16string reason;
  };
  const Case cases[] = {
      {"/", u"it is the root or a top-level folder"},
      {"/usr", u"it is the root or a top-level folder"},
      {"/usr/", u"it is the root or a top-level folder"},
      {"relative/install", u"it is not an absolute path"},
      {"", u"it is not an absolute path"},
      {root / "missing", u"it does not exist"},
      {root / "plain.txt", u"it is not a folder"},
      {root / "link", u"it is a symbolic link"},
      {root / "link/", u"it is a symbolic link"},
      {user, u"it is the home folder or holds it"},
      {root / "users", u"it is the home folder or holds it"},
      {user / ".." / "me" / "", u"it is the home folder or holds it"},
      {home.dataHome(), u"it is the application-data folder or holds it"},
      {home.dataHome().parent_path(), u"it is the application-data folder or holds it"},
  };
  for (const Case& c : cases) {
    std::u16string canonical = u"untouched";
    EXPECT_EQ(refuseRemovalFolder(Wide(c.path), canonical), c.reason) << c.path;
    EXPECT_EQ(canonical, u"untouched");
  }
}

TEST(RemovalFolderCheck, AcceptsAnInstallationFolderAndGivesItsCanonicalForm) {
  ks_testing::TempHome home;
  const std::filesystem::path root = std::filesystem::canonical(home.path());
  std::filesystem::create_directories(root / "Programs" / "Veyo 安装");
  // Links above the folder are resolved; only the folder itself must not be one.
  std::filesystem::create_directory_symlink(root / "Programs", root / "Apps");
  for (const std::filesystem::path& given : {root / "Programs" / "Veyo 安装", root / "Apps" / "Veyo 安装" / "",
                                             root / "Programs" / "." / "Veyo 安装"}) {
    std::u16string canonical;
    EXPECT_EQ(refuseRemovalFolder(Wide(given), canonical), u"") << given;
    EXPECT_EQ(canonical, Wide(root / "Programs" / "Veyo 安装") + u"/");
  }
  // The application-data folder's own subfolders are not protected.
  std::filesystem::create_directories(home.dataHome() / "Veyo");
  std::u16string canonical;
  EXPECT_EQ(refuseRemovalFolder(Wide(home.dataHome() / "Veyo"), canonical), u"");
}

}  // namespace
