#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "RemovalFolderCheck.h"
#include "support/UninstallSandbox.h"
#include "testing/TempHome.h"

namespace {

using uninstall_testing::Wide;

constexpr uid_t kNobody = 65534;

TEST(RemovalFolderCheck, RefusesFoldersWhoseRemovalWouldHurtTheUser) {
  ks_testing::TempHome home;
  const std::filesystem::path root = std::filesystem::canonical(home.path());
  std::filesystem::create_directories(root / "Programs" / "install");
  std::ofstream(root / "plain.txt") << "x";
  std::filesystem::create_directory_symlink(root / "Programs" / "install", root / "link");
  std::filesystem::create_directory_symlink(root / "Programs", root / "Apps");
  const std::filesystem::path user = root / "users" / "me";
  std::filesystem::create_directories(user);
  home.setEnv("HOME", user.string());
  std::filesystem::create_directories(root / "foreign");
  ASSERT_EQ(chown((root / "foreign").c_str(), kNobody, kNobody), 0);
  struct Case {
    std::string path;
    std::u16string reason;
  };
  const std::string r = root.string();
  const Case cases[] = {
      {"/", u"it is the root or a top-level folder"},
      {"/usr", u"it is the root or a top-level folder"},
      {"/usr/", u"it is the root or a top-level folder"},
      {"relative/install", u"it is not an absolute path"},
      {"", u"it is not an absolute path"},
      {r + "/missing", u"it does not exist"},
      {r + "/plain.txt", u"it is not a folder"},
      {r + "/link", u"it is a symbolic link"},
      {r + "/link/", u"it is a symbolic link"},
      // Only the folder's own name is taken: nothing that resolves to another one.
      {r + "/link/.", u"it has a \".\" or \"..\" component"},
      {r + "/Programs/install/..", u"it has a \".\" or \"..\" component"},
      {r + "/Programs/./install", u"it has a \".\" or \"..\" component"},
      {r + "/users/../users/me", u"it has a \".\" or \"..\" component"},
      {r + "/Apps/install", u"it is not the folder's own name: a link or a doubled \"/\" is in it"},
      {r + "//Programs/install", u"it is not the folder's own name: a link or a doubled \"/\" is in it"},
      {"/usr/bin", u"it is a system folder, inside one or holds one"},
      {"/usr/lib", u"it is a system folder, inside one or holds one"},
      {"/etc/ssl", u"it is a system folder, inside one or holds one"},
      {"/var/lib", u"it is a system folder, inside one or holds one"},
      {r + "/foreign", u"it belongs to another user"},
      {user.string(), u"it is the home folder or holds it"},
      {r + "/users", u"it is the home folder or holds it"},
      {home.dataHome().string(), u"it is the application-data folder or holds it"},
      {home.dataHome().parent_path().string(), u"it is the application-data folder or holds it"},
  };
  for (const Case& c : cases) {
    std::u16string canonical = u"untouched";
    EXPECT_EQ(refuseRemovalFolder(Wide(c.path), canonical), c.reason) << c.path;
    EXPECT_EQ(canonical, u"untouched");
  }
}

TEST(RemovalFolderCheck, AcceptsAnInstallationFolderByItsOwnName) {
  ks_testing::TempHome home;
  const std::filesystem::path root = std::filesystem::canonical(home.path());
  const std::filesystem::path install = root / "Programs" / "Veyo 安装";
  std::filesystem::create_directories(install);
  for (const std::string& given : {install.string(), install.string() + "/", install.string() + "//"}) {
    std::u16string canonical;
    EXPECT_EQ(refuseRemovalFolder(Wide(given), canonical), u"") << given;
    EXPECT_EQ(canonical, Wide(install) + u"/");
  }
  // The application-data folder's own subfolders are not protected.
  std::filesystem::create_directories(home.dataHome() / "Veyo");
  std::u16string canonical;
  EXPECT_EQ(refuseRemovalFolder(Wide(home.dataHome() / "Veyo"), canonical), u"");
}

}  // namespace
