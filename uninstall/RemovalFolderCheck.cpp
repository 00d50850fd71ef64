#include "RemovalFolderCheck.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include "kernel/TextConversion.h"
#include "shell/ShellFolders.h"

namespace {

// Their processes and files belong to the system: a removal run as root would end the programs
// running from there and delete them.
constexpr const char* kSystemFolders[] = {"/bin", "/boot", "/dev",  "/etc",  "/lib", "/lib32", "/lib64",
                                          "/libx32", "/proc", "/run", "/sbin", "/sys", "/usr",  "/var"};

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

bool HasDotComponent(const std::string& path) {
  for (const auto& part : std::filesystem::path(path)) {
    if (part == "." || part == "..") return true;
  }
  return false;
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

bool IsOrTouchesSystemFolder(const std::filesystem::path& folder) {
  for (const char* system : kSystemFolders) {
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::canonical(system, error);
    if (error) continue;
    if (IsSelfOrAncestor(folder, canonical) || IsSelfOrAncestor(canonical, folder)) return true;
  }
  return false;
}

}  // namespace

std::u16string refuseRemovalFolder(const std::u16string& path, std::u16string& canonical) {
  if (path.empty() || path[0] != u'/') return u"it is not an absolute path";
  std::string bytes = winport::Utf16ToUtf8(path);
  // A text that is no valid UTF-16 names no folder exactly.
  if (winport::Utf8ToUtf16(bytes) != path) return u"it is not the folder's own name";
  while (bytes.size() > 1 && bytes.back() == '/') bytes.pop_back();
  if (HasDotComponent(bytes)) return u"it has a \".\" or \"..\" component";
  struct stat info {};
  if (lstat(bytes.c_str(), &info) != 0) return u"it does not exist";
  if (S_ISLNK(info.st_mode)) return u"it is a symbolic link";
  if (!S_ISDIR(info.st_mode)) return u"it is not a folder";
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::canonical(bytes, error);
  if (error) return u"it does not exist";
  // A link anywhere on the way, or a doubled "/", would have the removal act on another name.
  if (folder.string() != bytes) return u"it is not the folder's own name: a link or a doubled \"/\" is in it";
  if (std::distance(folder.begin(), folder.end()) <= 2) return u"it is the root or a top-level folder";
  if (IsOrTouchesSystemFolder(folder)) return u"it is a system folder, inside one or holds one";
  if (info.st_uid != geteuid()) return u"it belongs to another user";
  if (const auto home = Home(); home && IsSelfOrAncestor(folder, *home)) return u"it is the home folder or holds it";
  if (const auto appData = ApplicationData(); appData && IsSelfOrAncestor(folder, *appData)) {
    return u"it is the application-data folder or holds it";
  }
  canonical = winport::Utf8ToUtf16(folder.string()) + u"/";
  return {};
}
