/*
 * Checks how the shell folder calls resolve inside a temporary home: from the XDG variables, with
 * fallbacks to HOME, and failing when HOME is unset or empty. It also checks that folders are
 * created only when asked, that an overlong path fails, and that SHCreateDirectory builds a whole
 * chain of folders. Two helpers turn both lookup routes into UTF-8 strings and mark a failed call
 * as "<fails>", so every expectation is a plain string comparison.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/ErrorCodes.h"
#include "kernel/TextConversion.h"
#include "shell/ShellFolders.h"
#include "testing/TempHome.h"

namespace {

// Looks the folder up by its path call with creation off (FALSE), so a lookup never makes the
// folder as a side effect.
std::string Folder(int csidl) {
  char16_t buffer[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathW(nullptr, buffer, csidl, FALSE)) return "<fails>";
  return winport::Utf16ToUtf8(buffer);
}

// Goes through an item id list instead; the list is freed before the result is returned, whether
// or not the path conversion worked.
std::string FolderByLocation(int csidl) {
  PIDLIST_ABSOLUTE list = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &list))) return "<fails>";
  char16_t buffer[MAX_PATH] = {};
  const BOOL ok = SHGetPathFromIDListW(list, buffer);
  ILFree(list);
  return ok ? winport::Utf16ToUtf8(buffer) : "<fails>";
}

TEST(ShellFolders, ResolveFromTheXdgVariables) {
  ks_testing::TempHome home;
  const std::string data = home.dataHome().string();
  EXPECT_EQ(Folder(CSIDL_APPDATA), data);
  EXPECT_EQ(Folder(CSIDL_DESKTOPDIRECTORY), home.desktop().string());
  EXPECT_EQ(Folder(CSIDL_STARTMENU), data + "/applications");
  EXPECT_EQ(FolderByLocation(CSIDL_PROGRAMS), data + "/applications/Programs");
  EXPECT_EQ(FolderByLocation(CSIDL_DESKTOPDIRECTORY), home.desktop().string());
}

TEST(ShellFolders, FallBackToHomeAndFailWithoutIt) {
  ks_testing::TempHome home;
  const std::string root = home.path().string();
  unsetenv("XDG_DATA_HOME");
  // Being relative, this value is skipped, so the desktop below falls back to HOME/Desktop.
  home.setEnv("XDG_DESKTOP_DIR", "relative/desk");  // relative values are ignored
  EXPECT_EQ(Folder(CSIDL_APPDATA), root + "/.local/share");
  EXPECT_EQ(Folder(CSIDL_DESKTOPDIRECTORY), root + "/Desktop");
  EXPECT_EQ(Folder(CSIDL_PROGRAMS), root + "/.local/share/applications/Programs");

  // Without HOME, no fallback remains, so all four folders must fail by both routes.
  unsetenv("HOME");
  for (int csidl : {CSIDL_APPDATA, CSIDL_DESKTOPDIRECTORY, CSIDL_STARTMENU, CSIDL_PROGRAMS}) {
    EXPECT_EQ(Folder(csidl), "<fails>") << csidl;
    EXPECT_EQ(FolderByLocation(csidl), "<fails>") << csidl;
  }
  // An empty HOME counts as missing.
  home.setEnv("HOME", "");
  EXPECT_EQ(Folder(CSIDL_APPDATA), "<fails>");
}

TEST(ShellFolders, CreateMakesTheFolderOnlyWhenAsked) {
  ks_testing::TempHome home;
  char16_t buffer[MAX_PATH] = {};
  // The first lookup, with creation off, must leave the folder absent; the second, with TRUE, must
  // make it.
  ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, buffer, CSIDL_PROGRAMS, FALSE));
  EXPECT_FALSE(std::filesystem::exists(winport::Utf16ToUtf8(buffer)));
  ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, buffer, CSIDL_PROGRAMS, TRUE));
  EXPECT_TRUE(std::filesystem::is_directory(winport::Utf16ToUtf8(buffer)));
}

TEST(ShellFolders, TooLongAPathFails) {
  ks_testing::TempHome home;
  // A data home of 301 characters already exceeds MAX_PATH (260), so the lookup must fail rather
  // than truncate.
  home.setEnv("XDG_DATA_HOME", "/" + std::string(300, 'x'));
  char16_t buffer[MAX_PATH] = {};
  EXPECT_FALSE(SHGetSpecialFolderPathW(nullptr, buffer, CSIDL_APPDATA, FALSE));
}

TEST(ShellFolders, CreateDirectoryMakesTheWholeChain) {
  ks_testing::TempHome home;
  const std::u16string deep = winport::Utf8ToUtf16((home.path() / "a/b/c 卸载").string());
  EXPECT_EQ(SHCreateDirectory(nullptr, deep.c_str()), static_cast<int>(ERROR_SUCCESS));
  EXPECT_TRUE(PathFileExistsW(deep.c_str()));
  // A second call on the same chain reports ERROR_ALREADY_EXISTS; a relative path is refused with
  // ERROR_PATH_NOT_FOUND and nothing is created under the working folder.
  EXPECT_EQ(SHCreateDirectory(nullptr, deep.c_str()), static_cast<int>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(SHCreateDirectory(nullptr, u"relative/folder"), static_cast<int>(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(std::filesystem::exists("relative"));
  EXPECT_FALSE(PathFileExistsW((deep + u"/missing").c_str()));
}

}  // namespace
