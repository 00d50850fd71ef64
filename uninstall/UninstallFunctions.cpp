#include "UninstallFunctions.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OwnFolders.h"
#include "SetupLog.h"
#include "base/ErrorCodes.h"
#include "base/ErrorFromErrno.h"
#include "base/LastError.h"
#include "base/ScopedFd.h"
#include "base/ScopedHandle.h"
#include "kernel/KernelObject.h"
#include "kernel/Md5.h"
#include "kernel/Module.h"
#include "kernel/Process.h"
#include "kernel/TextConversion.h"
#include "shell/ShellFolders.h"

namespace {

constexpr std::size_t kCommandLineSize = 4096;
constexpr DWORD kSiblingWait = 10000;
constexpr DWORD kModulePathSize = 520;

std::string Bytes(const std::u16string& text) { return winport::Utf16ToUtf8(text); }

std::u16string Wide(const std::string& bytes) { return winport::Utf8ToUtf16(bytes); }

// Names inside an open folder, read before anything in it is removed; false (errno set) when the
// folder cannot be listed.
bool ListFolder(int folder, std::vector<std::string>& names) {
  winport::ScopedFd listing(fcntl(folder, F_DUPFD_CLOEXEC, 0));
  if (!listing) return false;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(fdopendir(listing.get()), closedir);
  if (!dir) return false;
  listing.release();  // the listing owns it now
  errno = 0;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  return errno == 0;
}

// Where a folder lies: its file system and, where the kernel tells, its mount.
struct Placement {
  dev_t device = 0;
  ino_t inode = 0;
  bool knowsMount = false;
  std::uint64_t mountId = 0;
  bool mountRoot = false;
};

std::optional<Placement> PlacementOf(int folder) {
  struct statx info {};
  if (statx(folder, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_MNT_ID, &info) != 0) {
    return std::nullopt;
  }
  Placement placement;
  placement.device = makedev(info.stx_dev_major, info.stx_dev_minor);
  placement.inode = info.stx_ino;
  placement.knowsMount = (info.stx_mask & STATX_MNT_ID) != 0;
  placement.mountId = info.stx_mnt_id;
  placement.mountRoot = (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
                        (info.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  return placement;
}

// A bind mount of a folder of the same file system has the same device: only the mount tells that
// its contents lie outside the installation.
bool IsAnotherMount(const Placement& folder, const Placement& installation) {
  if (folder.device != installation.device || folder.mountRoot) return true;
  return folder.knowsMount && installation.knowsMount && folder.mountId != installation.mountId;
}

// One folder of the tree being emptied: its remaining names, and whether all went so far.
struct Level {
  std::string path;  // for reports, without a closing "/"
  std::string name;  // in its parent; empty for the top
  dev_t device = 0;
  ino_t inode = 0;
  std::vector<std::string> names;
  std::size_t next = 0;
  bool complete = true;
};

// Depth first, holding only the descriptor of the folder being worked on: a deep tree needs no
// descriptor per level. Every step is relative to that folder, so no path is looked up again after
// it was checked: a folder swapped for a link on the way is removed as a link, not followed. The way
// back up is "..", taken only when it is the very folder that was left (else the tree was moved, and
// the removal stops there).
class TreeRemoval {
 public:
  TreeRemoval(const Placement& installation, const RemovalReport& report)
      : m_installation(installation), m_report(report) {}

  bool run(int top, const std::string& path) {
    winport::ScopedFd current(fcntl(top, F_DUPFD_CLOEXEC, 0));
    if (!current) return leftFolder(path, errno);
    Level first;
    first.path = path;
    first.device = m_installation.device;
    first.inode = m_installation.inode;
    if (!ListFolder(current.get(), first.names)) return leftFolder(path, errno);
    m_levels.push_back(std::move(first));
    while (true) {
      Level& level = m_levels.back();
      if (level.next < level.names.size()) {
        const std::string name = level.names[level.next++];
        std::optional<winport::ScopedFd> child = enterOrDelete(current.get(), level, name);
        if (child) current = std::move(*child);
        continue;
      }
      if (m_levels.size() == 1) return level.complete;
      if (!leaveLevel(current)) return false;
    }
  }

 private:
  // Deletes a file or link at once; for a folder of the installation, returns it opened with its
  // level pushed.
  std::optional<winport::ScopedFd> enterOrDelete(int folder, Level& level, const std::string& name) {
    const std::string path = level.path + "/" + name;
    struct stat info {};
    if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) level.complete = leftFolder(path, errno);  // gone meanwhile is gone
      return std::nullopt;
    }
    if (!S_ISDIR(info.st_mode)) {
      const bool deleted = unlinkat(folder, name.c_str(), 0) == 0;
      const DWORD error = deleted ? ERROR_SUCCESS : winport::ErrorFromErrno(errno);
      if (!deleted) level.complete = false;
      if (m_report) m_report(Wide(path), RemovedKind::File, error);
      return std::nullopt;
    }
    winport::ScopedFd child(openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!child) {
      if (errno != ENOENT) level.complete = leftFolder(path, errno);
      return std::nullopt;
    }
    const std::optional<Placement> placement = PlacementOf(child.get());
    if (!placement || IsAnotherMount(*placement, m_installation)) {
      log(u"deleteFolderContents, %s is a mount point or cannot be examined; it is left whole", Wide(path));
      level.complete = leftFolder(path, EBUSY);
      return std::nullopt;
    }
    Level inner;
    inner.path = path;
    inner.name = name;
    inner.device = placement->device;
    inner.inode = placement->inode;
    if (!ListFolder(child.get(), inner.names)) {
      level.complete = leftFolder(path, errno);
      return std::nullopt;
    }
    m_levels.push_back(std::move(inner));
    return child;
  }

  // Back to the parent of the folder just emptied, which is removed when all inside it went.
  bool leaveLevel(winport::ScopedFd& current) {
    const Level done = std::move(m_levels.back());
    m_levels.pop_back();
    Level& parent = m_levels.back();
    winport::ScopedFd up(openat(current.get(), "..", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!up || fstat(up.get(), &info) != 0 || info.st_dev != parent.device || info.st_ino != parent.inode) {
      log(u"deleteFolderContents, %s was moved during the removal; the removal stops there", Wide(done.path));
      leftFolder(done.path, ENOTDIR);
      return false;
    }
    current = std::move(up);
    if (!done.complete) {
      parent.complete = false;
    } else if (unlinkat(current.get(), done.name.c_str(), AT_REMOVEDIR) != 0) {
      parent.complete = leftFolder(done.path, errno);
    }
    return true;
  }

  // Reports a folder that stays; always false, for the level's completeness.
  bool leftFolder(const std::string& path, int error) {
    if (m_report) m_report(Wide(path), RemovedKind::Folder, winport::ErrorFromErrno(error));
    return false;
  }

  const Placement m_installation;
  const RemovalReport& m_report;
  std::vector<Level> m_levels;
};

std::string WithoutClosingSeparators(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

DWORD siblingWaitMilliseconds() {
  const char* setting = std::getenv("VEYO_UNINSTALL_WAIT_MS");
  if (setting == nullptr || *setting == 0) return kSiblingWait;
  char* end = nullptr;
  const unsigned long value = std::strtoul(setting, &end, 10);
  return *end == 0 && value <= kSiblingWait ? static_cast<DWORD>(value) : kSiblingWait;
}

bool runExeFile(const std::u16string& program, const std::u16string& parameters, bool wait) {
  std::u16string commandLine = parameters.substr(0, kCommandLineSize - 1);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    log(u"runExeFile, CreateProcess return false, last error is %d.", GetLastError());
    return false;
  }
  const winport::ScopedHandle processHandle(process.hProcess);
  const winport::ScopedHandle threadHandle(process.hThread);
  if (wait && WaitForSingleObject(processHandle.get(), siblingWaitMilliseconds()) == WAIT_TIMEOUT) {
    log(u"runExeFile, WaitForSingleObject timeout.");
  }
  return true;
}

std::u16string applicationDataFolder() {
  const OwnFolder folder = openOwnFolder({u"kestrin", u"veyo"});
  if (folder) return folder.path;
  log(u"applicationDataFolder, refused: %s", folder.refusal);
  return {};
}

bool deleteFolderContentsAt(int folder, const std::u16string& path, const RemovalReport& report) {
  const std::optional<Placement> installation = PlacementOf(folder);
  if (!installation) return false;
  std::string root = WithoutClosingSeparators(Bytes(path));
  if (root == "/") root.clear();
  return TreeRemoval(*installation, report).run(folder, root);
}

bool deleteFolderContents(const std::u16string& folder, const RemovalReport& report) {
  const std::string root = WithoutClosingSeparators(Bytes(folder));
  if (root.empty()) return false;
  const winport::ScopedFd rootFolder(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!rootFolder) return false;
  return deleteFolderContentsAt(rootFolder.get(), folder, report);
}

bool emptyFolder(const std::u16string& folder) { return deleteFolderContents(folder, nullptr); }

std::u16string normalisePath(const std::u16string& path) {
  std::u16string result = path;
  for (char16_t& c : result) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c == u'/') c = u'\\';
  }
  for (std::size_t pair = result.find(u"\\\\"); pair != std::u16string::npos; pair = result.find(u"\\\\")) {
    result.erase(pair, 1);
  }
  const std::size_t first = result.find_first_not_of(u'\\');
  if (first == std::u16string::npos) return {};
  const std::size_t last = result.find_last_not_of(u'\\');
  return result.substr(first, last - first + 1);
}

std::u16string md5Hex(const char* data, int length) {
  if (data == nullptr || length <= 0) return {};
  std::u16string hex;
  char pair[3];
  for (const auto byte : winport::Md5(data, static_cast<std::size_t>(length))) {
    std::snprintf(pair, sizeof pair, "%02x", byte);
    hex += static_cast<char16_t>(pair[0]);
    hex += static_cast<char16_t>(pair[1]);
  }
  return hex;
}

std::u16string productInfoKey(const std::u16string& installFolder) {
  const std::string key = Bytes(normalisePath(installFolder));
  return md5Hex(key.data(), static_cast<int>(key.size()));
}

std::u16string productInfoFolder(const std::u16string& installFolder) {
  const OwnFolder folder = openOwnFolder({u"kestrin", u"veyo", u"setup", productInfoKey(installFolder)});
  if (folder) return folder.path;
  log(u"productInfoFolder, refused: %s", folder.refusal);
  return {};
}

std::u16string moduleFileName() {
  WCHAR path[kModulePathSize] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, kModulePathSize);
  // A cut path would name a folder above the program's own: better no path than that one.
  if (length == 0 || length >= kModulePathSize) {
    log(u"moduleFileName, GetModuleFileNameW fail, last error is %d", GetLastError());
    return {};
  }
  return std::u16string(path, length);
}

std::u16string folderOf(const std::u16string& path) {
  const std::size_t slash = path.rfind(u'/');
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}
