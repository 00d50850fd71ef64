/*
 * Checks that a path names a folder the uninstaller may empty, and opens that folder.
 * openRemovalFolder first refuses relative paths, text that does not survive conversion to UTF-8
 * and back, and "." or ".." or empty names, all before touching the file system. It then walks
 * down from "/" one name at a time without following links, and refuses a folder on the way that
 * another user owns or that others can write without root's sticky bit. Once the walk ends, it
 * refuses the folder when it is top-level, touches a system folder, is not the caller's, is
 * writable by others, or is or holds the home or application-data folder. On success RemovalFolder
 * keeps the folder, its parent, its name, its device and its inode, so that stillNamed can later
 * check that the name still leads there.
 */
#include "RemovalFolderCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "base/ErrorFromErrno.h"
#include "kernel/TextConversion.h"
#include "shell/ShellFolders.h"

namespace {

// Their processes and files belong to the system: a removal run as root would end the programs
// running from there and delete them.
constexpr const char* kSystemFolders[] = {"/bin", "/boot", "/dev",  "/etc",  "/lib", "/lib32", "/lib64",
                                          "/libx32", "/proc", "/run", "/sbin", "/sys", "/usr",  "/var"};

// Used both for an empty name, which a doubled "/" leaves, and for a link on the way to the
// folder.
constexpr char16_t kNotOwnName[] = u"it is not the folder's own name: a link or a doubled \"/\" is in it";
// The folders on the way need only be passed through; the folder itself is listed.
constexpr int kStepFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// The last name is opened readable so that it can be listed; O_NOFOLLOW makes a link there fail
// instead of being followed.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::optional<std::filesystem::path> Canonical(const std::filesystem::path& path) {
  std::error_code error;
  // weakly_canonical resolves the part that exists and keeps the rest as written, so a missing
  // home folder still gives a path to compare.
  std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
  if (error) return std::nullopt;
  return canonical;
}

// True when `folder` is `protectedFolder` or one of the folders above it.
bool IsSelfOrAncestor(const std::filesystem::path& folder, const std::filesystem::path& protectedFolder) {
  // Compares name by name: for folder "/opt" and protected "/opt/app", "/" and "opt" match and the
  // folder runs out, so the result is true; for "/opt/x" it is false at "x".
  auto inner = protectedFolder.begin();
  for (const auto& part : folder) {
    if (inner == protectedFolder.end() || *inner != part) return false;
    ++inner;
  }
  return true;
}

std::optional<std::filesystem::path> Home() {
  const char* home = std::getenv("HOME");
  // An unset or relative HOME gives nothing to compare, so the home check is skipped.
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
    // A system folder that is a link is compared by where it leads; one that does not exist is
    // skipped.
    const std::filesystem::path canonical = std::filesystem::canonical(system, error);
    if (error) continue;
    // Both ways: the folder may be neither inside a system folder nor hold one.
    if (IsSelfOrAncestor(folder, canonical) || IsSelfOrAncestor(canonical, folder)) return true;
  }
  return false;
}

// The names of an absolute path without closing "/"; an empty name stands for a doubled "/".
std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> names;
  if (path == "/") return names;
  std::size_t start = 1;
  for (std::size_t slash = path.find('/', start); ; slash = path.find('/', start)) {
    // "/a//b" gives "a", then "" (slash found right at start), then "b".
    names.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) return names;
    start = slash + 1;
  }
}

std::u16string Shown(const std::string& path) { return winport::Utf8ToUtf16(path.empty() ? "/" : path); }

std::u16string CannotReach(int error) {
  return u"it cannot be reached, last error is " + winport::Utf8ToUtf16(std::to_string(winport::ErrorFromErrno(error)));
}

// Whoever else may write a folder on the way could swap the next one for a link.
std::u16string AncestorRefusal(const struct stat& info, const std::string& path) {
  // Only root and the caller may own a folder on the way.
  if (info.st_uid != 0 && info.st_uid != geteuid()) return u"it lies in " + Shown(path) + u", which belongs to another user";
  const bool othersWrite = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  // In a sticky folder owned by root, other users cannot rename or delete entries that are not
  // theirs.
  const bool rootsSticky = info.st_uid == 0 && (info.st_mode & S_ISVTX) != 0;
  if (othersWrite && !rootsSticky) return u"it lies in " + Shown(path) + u", which other users can write";
  return {};
}

// Why `name` in `folder` could not be opened as the next folder of the path.
std::u16string MissingStep(int folder, const std::string& name, bool last, int error) {
  if (error == ENOENT) return u"it does not exist";
  struct stat info {};
  // A link on the way fails with ELOOP or ENOTDIR; a look at the name without following it tells a
  // link from another kind of entry.
  if ((error == ELOOP || error == ENOTDIR) && fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(info.st_mode)) return last ? u"it is a symbolic link" : kNotOwnName;
    // A file standing where a folder on the way should be means the path leads nowhere.
    return last ? u"it is not a folder" : u"it does not exist";
  }
  return CannotReach(error);
}

}  // namespace

bool RemovalFolder::stillNamed() const {
  struct stat info {};
  // Device and inode taken at open fail the check when the folder was swapped for another one of
  // the same name.
  return parent && fstatat(parent.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode) &&
         info.st_dev == device && info.st_ino == inode;
}

std::u16string openRemovalFolder(const std::u16string& path, RemovalFolder& folder) {
  if (path.empty() || path[0] != u'/') return u"it is not an absolute path";
  std::string bytes = winport::Utf16ToUtf8(path);
  // A text that is no valid UTF-16 names no folder exactly.
  if (winport::Utf8ToUtf16(bytes) != path) return u"it is not the folder's own name";
  while (bytes.size() > 1 && bytes.back() == '/') bytes.pop_back();
  const std::vector<std::string> names = Components(bytes);
  // Refused before any lookup: ".." would let the walk leave the folders it checked.
  for (const std::string& name : names) {
    if (name == "." || name == "..") return u"it has a \".\" or \"..\" component";
  }
  for (const std::string& name : names) {
    if (name.empty()) return kNotOwnName;
  }

  winport::ScopedFd parent;
  // Every later step is opened relative to the previous descriptor, so no name is looked up again
  // after it was checked.
  winport::ScopedFd current(open("/", kStepFlags));
  std::string reached;  // the path of `current`; empty for "/"
  struct stat info {};
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Each folder on the way, "/" included, is checked before the walk steps into it; the last
    // folder is checked afterwards by stricter rules.
    if (!current || fstat(current.get(), &info) != 0) return CannotReach(errno);
    if (const std::u16string refusal = AncestorRefusal(info, reached); !refusal.empty()) return refusal;
    const bool last = i + 1 == names.size();
    winport::ScopedFd next(openat(current.get(), names[i].c_str(), last ? kFolderFlags : kStepFlags));
    if (!next) return MissingStep(current.get(), names[i], last, errno);
    reached += "/" + names[i];
    // Ends as the folder that holds the last name, kept so that stillNamed can look the name up
    // again in it.
    parent = std::move(current);
    current = std::move(next);
  }
  if (!current || fstat(current.get(), &info) != 0) return CannotReach(errno);
  // "/" has no names and "/opt" has one.
  if (names.size() <= 1) return u"it is the root or a top-level folder";
  if (IsOrTouchesSystemFolder(bytes)) return u"it is a system folder, inside one or holds one";
  if (info.st_uid != geteuid()) return u"it belongs to another user";
  // They could put their own programs where the siblings are started from.
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return u"other users can write it";
  // A folder inside home is allowed; only home itself and the folders above it are refused.
  if (const auto home = Home(); home && IsSelfOrAncestor(bytes, *home)) return u"it is the home folder or holds it";
  if (const auto appData = ApplicationData(); appData && IsSelfOrAncestor(bytes, *appData)) {
    return u"it is the application-data folder or holds it";
  }
  // Filled only when nothing was refused, so after a refusal `folder` stays as it was.
  folder.folder = std::move(current);
  folder.parent = std::move(parent);
  folder.name = names.back();
  folder.device = info.st_dev;
  folder.inode = info.st_ino;
  // "/opt/app//" comes out as "/opt/app/".
  folder.path = winport::Utf8ToUtf16(bytes) + u"/";
  return {};
}

std::u16string refuseRemovalFolder(const std::u16string& path, std::u16string& canonical) {
  RemovalFolder folder;
  // The descriptors are closed on return; only the refusal and, when there is none, the path are
  // kept.
  const std::u16string refusal = openRemovalFolder(path, folder);
  if (refusal.empty()) canonical = folder.path;
  return refusal;
}
