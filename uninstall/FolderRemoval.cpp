#include "FolderRemoval.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SetupLog.h"
#include "base/ErrorCodes.h"
#include "base/ErrorFromErrno.h"
#include "base/ScopedFd.h"
#include "kernel/TextConversion.h"

namespace {

constexpr int kListFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// A folder whose names were read already needs only be passed through.
constexpr int kStepFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// What a folder moved away during the removal, and what it still held, are reported with.
constexpr int kMovedError = ENOTDIR;

std::u16string Wide(const std::string& bytes) { return winport::Utf8ToUtf16(bytes); }

// A name in a folder, with its kind as the listing tells it (DT_UNKNOWN where the file system does not).
struct Entry {
  std::string name;
  unsigned char type = DT_UNKNOWN;
};

RemovedKind KindOf(const Entry& entry) { return entry.type == DT_DIR ? RemovedKind::FolderLeft : RemovedKind::File; }

// The entries of an open folder, read before anything in it is removed; false (errno set) when the
// folder cannot be listed.
bool ListFolder(int folder, std::vector<Entry>& entries) {
  winport::ScopedFd listing(fcntl(folder, F_DUPFD_CLOEXEC, 0));
  if (!listing) return false;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(fdopendir(listing.get()), closedir);
  if (!dir) return false;
  listing.release();  // the listing owns it now
  errno = 0;
  while (const dirent* found = readdir(dir.get())) {
    const std::string name = found->d_name;
    if (name != "." && name != "..") entries.push_back({name, found->d_type});
  }
  return errno == 0;
}

// Names can be looked up in a folder only with the right to search it (root always has it).
bool CanSearch(int folder) {
  struct stat info {};
  return fstatat(folder, ".", &info, 0) == 0;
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

// One folder of the tree being emptied: its entries, how far it got, and whether all went so far.
struct Level {
  std::string path;  // for reports, without a closing "/"
  std::string name;  // in its parent; empty for the top
  dev_t device = 0;
  ino_t inode = 0;
  std::vector<Entry> entries;
  std::size_t next = 0;
  bool complete = true;
};

bool IsLevel(int folder, const Level& level) {
  struct stat info {};
  return fstat(folder, &info) == 0 && info.st_dev == level.device && info.st_ino == level.inode;
}

// Whether `name` in `folder` is still the folder of `level`.
bool Holds(int folder, const Level& level) {
  struct stat info {};
  return fstatat(folder, level.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && info.st_dev == level.device &&
         info.st_ino == level.inode;
}

// Depth first, holding only the descriptors of the top and of the folder being worked on: a deep
// tree needs no descriptor per level. Every step is relative to that folder, so no path is looked
// up again after it was checked: a folder swapped for a link on the way is removed as a link, not
// followed. The way back up is "..", taken when it is the very folder that was left; else that
// folder is found again from the top, and what was moved away on the way is left.
class TreeRemoval {
 public:
  TreeRemoval(int top, const Placement& installation, const RemovalReport& report)
      : m_top(top), m_installation(installation), m_report(report) {}

  bool run(const std::string& path) {
    winport::ScopedFd current(fcntl(m_top, F_DUPFD_CLOEXEC, 0));
    if (!current) return left(path, RemovedKind::FolderLeft, errno);
    Level first;
    first.path = path;
    first.device = m_installation.device;
    first.inode = m_installation.inode;
    if (!ListFolder(current.get(), first.entries)) return left(path, RemovedKind::FolderLeft, errno);
    if (!first.entries.empty() && !CanSearch(current.get())) {
      log(u"deleteFolderContents, %s cannot be entered; it is left with what it holds", Wide(path));
      return leftEntries(first, EACCES);
    }
    m_levels.push_back(std::move(first));
    while (true) {
      Level& level = m_levels.back();
      if (level.next < level.entries.size()) {
        const Entry entry = level.entries[level.next++];
        std::optional<winport::ScopedFd> child = enterOrDelete(current.get(), level, entry);
        if (child) current = std::move(*child);
        continue;
      }
      if (m_levels.size() == 1) return level.complete && !m_movedAway;
      leaveLevel(current);
    }
  }

 private:
  // Deletes a file or link at once; for a folder of the installation that can be entered, returns
  // it opened with its level pushed.
  std::optional<winport::ScopedFd> enterOrDelete(int folder, Level& level, const Entry& entry) {
    const std::string path = level.path + "/" + entry.name;
    struct stat info {};
    if (fstatat(folder, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) level.complete = left(path, KindOf(entry), errno);  // gone meanwhile is gone
      return std::nullopt;
    }
    if (!S_ISDIR(info.st_mode)) {
      const bool deleted = unlinkat(folder, entry.name.c_str(), 0) == 0;
      const DWORD error = deleted ? ERROR_SUCCESS : winport::ErrorFromErrno(errno);
      level.complete = level.complete && deleted;
      if (m_report) m_report(Wide(path), RemovedKind::File, error);
      return std::nullopt;
    }
    winport::ScopedFd child(openat(folder, entry.name.c_str(), kListFlags));
    if (!child) {
      if (errno != ENOENT) level.complete = leaveUnenterable(folder, path, entry.name, {}, errno) && level.complete;
      return std::nullopt;
    }
    const std::optional<Placement> placement = PlacementOf(child.get());
    if (!placement || IsAnotherMount(*placement, m_installation)) {
      log(u"deleteFolderContents, %s is a mount point or cannot be examined; it is left whole", Wide(path));
      level.complete = left(path, RemovedKind::FolderLeft, EBUSY);
      return std::nullopt;
    }
    Level inner;
    inner.path = path;
    inner.name = entry.name;
    inner.device = placement->device;
    inner.inode = placement->inode;
    int error = ListFolder(child.get(), inner.entries) ? 0 : errno;
    if (error == 0 && !CanSearch(child.get())) error = EACCES;
    if (error != 0) {
      level.complete = leaveUnenterable(folder, path, entry.name, inner.entries, error) && level.complete;
      return std::nullopt;
    }
    m_levels.push_back(std::move(inner));
    return child;
  }

  // A folder that cannot be listed or searched: an empty one still goes (only its parent's rights
  // count), any other is left with what it holds, each entry it lists reported. True when it went.
  bool leaveUnenterable(int parent, const std::string& path, const std::string& name, std::vector<Entry> entries,
                        int error) {
    if (unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0) return true;
    log(u"deleteFolderContents, %s cannot be entered; it is left with what it holds", Wide(path));
    Level level;
    level.path = path;
    level.entries = std::move(entries);
    leftEntries(level, error);
    return left(path, RemovedKind::FolderLeft, error);
  }

  // Back to the parent of the folder just emptied, which is removed when all inside it went.
  void leaveLevel(winport::ScopedFd& current) {
    const Level done = std::move(m_levels.back());
    m_levels.pop_back();
    winport::ScopedFd up(openat(current.get(), "..", kStepFlags));
    if (!up || !IsLevel(up.get(), m_levels.back())) {
      const std::size_t depth = m_levels.size();
      std::size_t reached = 0;
      up = findAgain(reached);
      if (reached < depth || !Holds(up.get(), done)) {
        leaveMoved(done);
        while (m_levels.size() > reached) {
          leaveMoved(m_levels.back());
          m_levels.pop_back();
        }
        // What was moved is no longer in the folder found again, which goes on and goes when empty.
        current = std::move(up);
        return;
      }
    }
    current = std::move(up);
    Level& parent = m_levels.back();
    if (!done.complete) {
      parent.complete = false;
    } else if (unlinkat(current.get(), done.name.c_str(), AT_REMOVEDIR) != 0) {
      parent.complete = left(done.path, RemovedKind::FolderLeft, errno);
    }
  }

  // The deepest folder of the tree that is still where it was, found again from the top;
  // `reached` gets how many levels were found.
  winport::ScopedFd findAgain(std::size_t& reached) {
    winport::ScopedFd folder(fcntl(m_top, F_DUPFD_CLOEXEC, 0));
    reached = 1;
    for (; reached < m_levels.size(); ++reached) {
      winport::ScopedFd next(openat(folder.get(), m_levels[reached].name.c_str(), kStepFlags));
      if (!next || !IsLevel(next.get(), m_levels[reached])) break;
      folder = std::move(next);
    }
    return folder;
  }

  void leaveMoved(const Level& level) {
    m_movedAway = true;
    log(u"deleteFolderContents, %s was moved during the removal; it is left with what it held", Wide(level.path));
    leftEntries(level, kMovedError);
    left(level.path, RemovedKind::FolderLeft, kMovedError);
  }

  // Reports the entries of `level` not reached yet as left; always false.
  bool leftEntries(const Level& level, int error) {
    for (std::size_t i = level.next; i < level.entries.size(); ++i) {
      left(level.path + "/" + level.entries[i].name, KindOf(level.entries[i]), error);
    }
    return false;
  }

  // Reports an entry that stays; always false, for the level's completeness.
  bool left(const std::string& path, RemovedKind kind, int error) {
    if (m_report) m_report(Wide(path), kind, winport::ErrorFromErrno(error));
    return false;
  }

  const int m_top;
  const Placement m_installation;
  const RemovalReport& m_report;
  std::vector<Level> m_levels;
  bool m_movedAway = false;  // a folder moved away was left, whatever its parent's end
};

std::string WithoutClosingSeparators(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

bool deleteFolderContentsAt(int folder, const std::u16string& path, const RemovalReport& report) {
  const std::optional<Placement> installation = PlacementOf(folder);
  if (!installation) return false;
  std::string root = WithoutClosingSeparators(winport::Utf16ToUtf8(path));
  if (root == "/") root.clear();
  return TreeRemoval(folder, *installation, report).run(root);
}
