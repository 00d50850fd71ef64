/*
 * Checks the test that decides whether a folder may be emptied, and the opening that keeps it.
 * refuseRemovalFolder returns an empty text on acceptance and sets the canonical path, ending in
 * "/". On refusal it returns the reason and leaves its out parameter untouched. openRemovalFolder
 * holds handles to the folder and to its parent and can tell whether the name still means that
 * folder. Each test builds folders under a temporary home, with links, foreign owners and open
 * permissions, and compares the reasons word for word.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <utility>

#include "RemovalFolderCheck.h"
#include "support/UninstallSandbox.h"
#include "testing/TempHome.h"

namespace {

using uninstall_testing::Wide;

// A user id other than the test's, used for folders that must belong to someone else.
constexpr uid_t kNobody = 65534;

TEST(RemovalFolderCheck, RefusesFoldersWhoseRemovalWouldHurtTheUser) {
  ks_testing::TempHome home;
  // Canonical, so that the root itself has no link in it; otherwise every case below it would be
  // refused for that link.
  const std::filesystem::path root = std::filesystem::canonical(home.path());
  std::filesystem::create_directories(root / "Programs" / "install");
  std::ofstream(root / "plain.txt") << "x";
  std::filesystem::create_directory_symlink(root / "Programs" / "install", root / "link");
  std::filesystem::create_directory_symlink(root / "Programs", root / "Apps");
  const std::filesystem::path user = root / "users" / "me";
  std::filesystem::create_directories(user);
  // HOME points at users/me for the home-folder cases.
  home.setEnv("HOME", user.string());
  std::filesystem::create_directories(root / "foreign");
  ASSERT_EQ(chown((root / "foreign").c_str(), kNobody, kNobody), 0);
  // Whoever else may write the folder could put programs of their own where its siblings are started.
  using std::filesystem::perms;
  const perms readable = perms::owner_all | perms::group_read | perms::group_exec | perms::others_read |
                         perms::others_exec;
  // Four folders others could write: all bits set, group write, others write, and all bits with
  // the sticky bit. Each must be refused as the folder to remove.
  for (const auto& [name, mode] : {std::pair{"open", perms::all}, std::pair{"group", readable | perms::group_write},
                                   std::pair{"others", readable | perms::others_write},
                                   std::pair{"sticky", perms::all | perms::sticky_bit}}) {
    std::filesystem::create_directories(root / "Programs" / name);
    std::filesystem::permissions(root / "Programs" / name, mode);
  }
  struct Case {
    std::string path;
    std::u16string reason;
  };
  const std::string r = root.string();
  // The reasons show the order of the checks. "/link/." fails for its "." before the link is
  // looked at. "/Apps/install" names an existing folder but is refused because its path runs
  // through a link.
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
      {r + "/Programs/open", u"other users can write it"},
      {r + "/Programs/group", u"other users can write it"},
      {r + "/Programs/others", u"other users can write it"},
      {r + "/Programs/sticky", u"other users can write it"},
      {user.string(), u"it is the home folder or holds it"},
      {r + "/users", u"it is the home folder or holds it"},
      {home.dataHome().string(), u"it is the application-data folder or holds it"},
      {home.dataHome().parent_path().string(), u"it is the application-data folder or holds it"},
  };
  // A refusal must never write the canonical path.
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
  // A trailing slash, or two, yields the same canonical path with a single "/".
  for (const std::string& given : {install.string(), install.string() + "/", install.string() + "//"}) {
    std::u16string canonical;
    EXPECT_EQ(refuseRemovalFolder(Wide(given), canonical), u"") << given;
    EXPECT_EQ(canonical, Wide(install) + u"/");
  }
  // The application-data folder's own subfolders are not protected.
  std::filesystem::create_directories(home.dataHome() / "Veyo");
  std::u16string canonical;
  // A folder inside the application-data folder is accepted, even though that folder itself is
  // refused.
  EXPECT_EQ(refuseRemovalFolder(Wide(home.dataHome() / "Veyo"), canonical), u"");
}

// Whoever else may write a folder above the installation could swap the installation's way for a
// link between the check and the removal: such a folder, or one of another user, is refused.
TEST(RemovalFolderCheck, RefusesAFolderBelowOneThatOthersCouldChange) {
  ks_testing::TempHome home;
  const std::filesystem::path root = std::filesystem::canonical(home.path());
  // As root, a sticky folder open to all is owned by root and so is accepted above the
  // installation; as any other user it is refused.
  const bool asRoot = geteuid() == 0;
  struct Case {
    std::string above;
    std::filesystem::perms mode;
    bool othersFolder;  // owned by another user (only root can make one)
    std::u16string reason;
  };
  using std::filesystem::perms;
  const std::u16string othersWrite = u"which other users can write";
  const Case cases[] = {
      {"open", perms::all, false, othersWrite},
      {"group", perms::owner_all | perms::group_all | perms::others_read | perms::others_exec, false, othersWrite},
      {"others", perms::owner_all | perms::group_read | perms::group_exec | perms::others_all, false, othersWrite},
      // A sticky folder open to all (as /tmp) keeps others from swapping what is in it only when
      // root owns it.
      {"sticky", perms::all | perms::sticky_bit, false, asRoot ? u"" : othersWrite},
      {"plain", perms::owner_all | perms::group_read | perms::group_exec | perms::others_read | perms::others_exec,
       false, u""},
      {"foreign", perms::owner_all | perms::group_read | perms::group_exec | perms::others_read | perms::others_exec,
       true, u"which belongs to another user"},
  };
  for (const Case& c : cases) {
    if (c.othersFolder && !asRoot) continue;  // no one but root can give a folder away
    const std::filesystem::path above = root / c.above;
    std::filesystem::create_directories(above / "Veyo");
    if (c.othersFolder) {
      ASSERT_EQ(chown(above.c_str(), kNobody, kNobody), 0);
    }
    std::filesystem::permissions(above, c.mode);
    std::u16string canonical;
    // The reason names the folder above. For example, "<root>/open" gives "it lies in <root>/open,
    // which other users can write".
    const std::u16string expected = c.reason.empty() ? u"" : u"it lies in " + Wide(above) + u", " + c.reason;
    EXPECT_EQ(refuseRemovalFolder(Wide(above / "Veyo"), canonical), expected) << c.above;
  }
}

// The folder stays the one checked, whatever its path names later: its handle and its parent's go
// with it when a folder above is renamed, and its name in the parent is checked before it is removed.
TEST(RemovalFolderCheck, KeepsTheFolderItCheckedOpen) {
  ks_testing::TempHome home;
  const std::filesystem::path root = std::filesystem::canonical(home.path());
  const std::filesystem::path install = root / "Programs" / "Veyo";
  std::filesystem::create_directories(install);
  std::filesystem::create_directories(root / "decoy" / "Veyo");
  RemovalFolder folder;
  // The kept path ends in "/", and the name is the last component without it.
  ASSERT_EQ(openRemovalFolder(Wide(install), folder), u"");
  EXPECT_EQ(folder.path, Wide(install) + u"/");
  EXPECT_EQ(folder.name, "Veyo");
  EXPECT_TRUE(folder.stillNamed());

  // Programs is renamed and replaced by a link to the decoy. The held handles must still point at
  // the real folder and its parent, compared by inode.
  std::filesystem::rename(root / "Programs", root / "Programs moved");
  std::filesystem::create_directory_symlink(root / "decoy", root / "Programs");
  struct stat opened {}, real {}, parent {}, realParent {};
  ASSERT_EQ(fstat(folder.folder.get(), &opened), 0);
  ASSERT_EQ(stat((root / "Programs moved" / "Veyo").c_str(), &real), 0);
  ASSERT_EQ(fstat(folder.parent.get(), &parent), 0);
  ASSERT_EQ(stat((root / "Programs moved").c_str(), &realParent), 0);
  EXPECT_EQ(opened.st_ino, real.st_ino);
  EXPECT_EQ(parent.st_ino, realParent.st_ino);
  // Renaming a folder higher up keeps the entry in the parent, so the name still means the opened
  // folder.
  EXPECT_TRUE(folder.stillNamed());

  // Renaming the folder itself and making a new one under its old name gives the name another
  // folder, so stillNamed turns false.
  std::filesystem::rename(root / "Programs moved" / "Veyo", root / "Programs moved" / "Veyo old");
  std::filesystem::create_directory(root / "Programs moved" / "Veyo");
  EXPECT_FALSE(folder.stillNamed());
}

}  // namespace
