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

// Names inside an open folder, read before anything in it is removed.
std::vector<std::string> ListFolder(int folder) {
  std::vector<std::string> names;
  winport::ScopedFd listing(dup(folder));
  if (!listing) return names;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(fdopendir(listing.get()), closedir);
  if (!dir) return names;
  listing.release();  // the listing owns it now
  while (const dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  return names;
}

// Where a folder lies: its file system and, where the kernel tells, its mount.
struct Placement {
  dev_t device = 0;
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

// Works relative to the open parent folder, so that no path is looked up again after it was
// checked: a folder swapped for a link on the way is removed as a link, not followed.
void DeleteInside(int folder, const Placement& installation, const std::string& folderPath,
                  const std::function<void(const std::u16string&, DWORD)>& onFile) {
  for (const std::string& name : ListFolder(folder)) {
    const std::string path = folderPath + "/" + name;
    struct stat info {};
    if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      winport::ScopedFd child(openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!child) continue;
      const std::optional<Placement> placement = PlacementOf(child.get());
      const bool inside = placement && !IsAnotherMount(*placement, installation);
      if (inside) {
        DeleteInside(child.get(), installation, path, onFile);
      } else {
        log(u"deleteFolderContents, %s is a mount point or cannot be examined; it is left whole", Wide(path));
      }
      child.reset();
      if (inside) unlinkat(folder, name.c_str(), AT_REMOVEDIR);
      continue;
    }
    const DWORD error = unlinkat(folder, name.c_str(), 0) == 0 ? ERROR_SUCCESS : winport::ErrorFromErrno(errno);
    if (onFile) onFile(Wide(path), error);
  }
}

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

void runExeFile(const std::u16string& program, const std::u16string& parameters, bool wait) {
  std::u16string commandLine = parameters.substr(0, kCommandLineSize - 1);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    log(u"runExeFile, CreateProcess return false, last error is %d.", GetLastError());
    return;
  }
  const winport::ScopedHandle processHandle(process.hProcess);
  const winport::ScopedHandle threadHandle(process.hThread);
  if (wait && WaitForSingleObject(processHandle.get(), siblingWaitMilliseconds()) == WAIT_TIMEOUT) {
    log(u"runExeFile, WaitForSingleObject timeout.");
  }
}

std::u16string applicationDataFolder() {
  WCHAR appData[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathW(nullptr, appData, CSIDL_APPDATA, FALSE)) return {};
  const std::u16string folder = std::u16string(appData) + u"/kestrin/veyo/";
  SHCreateDirectory(nullptr, folder.c_str());
  return folder;
}

void deleteFolderContents(const std::u16string& folder,
                          const std::function<void(const std::u16string&, DWORD)>& onFile) {
  const std::string root = WithoutClosingSeparators(Bytes(folder));
  if (root.empty()) return;
  const winport::ScopedFd rootFolder(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!rootFolder) return;
  if (const std::optional<Placement> installation = PlacementOf(rootFolder.get())) {
    DeleteInside(rootFolder.get(), *installation, root == "/" ? "" : root, onFile);
  }
}

void emptyFolder(const std::u16string& folder) { deleteFolderContents(folder, nullptr); }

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

std::u16string productInfoFolder(const std::u16string& installFolder) {
  const std::u16string appData = applicationDataFolder();
  if (appData.empty()) return {};
  const std::string key = Bytes(normalisePath(installFolder));
  const std::u16string folder = appData + u"setup/" + md5Hex(key.data(), static_cast<int>(key.size())) + u"/";
  SHCreateDirectory(nullptr, folder.c_str());
  return folder;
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
