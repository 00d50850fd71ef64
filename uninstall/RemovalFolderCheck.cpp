#include "RemovalFolderCheck.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include "kernel/TextConversion.h"
#include "shell/ShellFolders.h"

namespace {

std::optional<std::filesystem::path> Canonical(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
  if (error) return std::nullopt;
  return canonical;
}

// True when `folder` is `protectedFolder` or one of the folders above it.
bool IsSelfOrAncestor(const std::filesystem::path& folder, const std::filesystem::path& protectedFolder) {
  auto inner = protectedFolder.begin();
  for (const auto& part : folder) {
    if (inner == protectedFolder.end() || *inner != part) return false;
    ++inner;
  }
  return true;
}

std::optional<std::filesystem::path> Home() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return std::nullopt;
  return Canonical(home);
}

std::optional<std::filesystem::path> ApplicationData() {
  WCHAR appData[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathW(nullptr, appData, CSIDL_APPDATA, FALSE)) return std::nullopt;
  return Canonical(winport::Utf16ToUtf8(appData));
}

}  // namespace

std::u16string refuseRemovalFolder(const std::u16string& path, std::u16string& canonical) {
  if (path.empty() || path[0] != u'/') return u"it is not an absolute path";
  std::string bytes = winport::Utf16ToUtf8(path);
  while (bytes.size() > 1 && bytes.back() == '/') bytes.pop_back();
  struct stat info {};
  if (lstat(bytes.c_str(), &info) != 0) return u"it does not exist";
  if (S_ISLNK(info.st_mode)) return u"it is a symbolic link";
  if (!S_ISDIR(info.st_mode)) return u"it is not a folder";
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::canonical(bytes, error);
  if (error) return u"it does not exist";
  if (std::distance(folder.begin(), folder.end()) <= 2) return u"it is the root or a top-level folder";
  if (const auto home = Home(); home && IsSelfOrAncestor(folder, *home)) return u"it is the home folder or holds it";
  if (const auto appData = ApplicationData(); appData && IsSelfOrAncestor(folder, *appData)) {
    return u"it is the application-data folder or holds it";
  }
  canonical = winport::Utf8ToUtf16(folder.string()) + u"/";
  return {};
}
