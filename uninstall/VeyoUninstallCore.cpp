#include "VeyoUninstallCore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "OwnFolders.h"
#include "RemovalFolderCheck.h"
#include "SetupLog.h"
#include "FolderRemoval.h"
#include "UninstallFunctions.h"
#include "base/ErrorCodes.h"
#include "base/ErrorFromErrno.h"
#include "base/ScopedFd.h"
#include "com/Guid.h"
#include "kernel/TextConversion.h"
#include "registry/Registry.h"
#include "shell/ShellFolders.h"

namespace {

constexpr char16_t kShortcutEnding[] = u".lnk";
constexpr char16_t kMakerFolder[] = u"Kestrin";

bool DeleteFileW(const std::u16string& path) { return unlink(winport::Utf16ToUtf8(path).c_str()) == 0; }

// The folder behind a special-folder id, with a closing "/"; empty when it does not resolve.
std::u16string SpecialFolder(int csidl) {
  PIDLIST_ABSOLUTE list = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &list))) return {};
  WCHAR path[MAX_PATH] = {};
  const BOOL found = SHGetPathFromIDListW(list, path);
  ILFree(list);
  if (!found || path[0] == 0) return {};
  return std::u16string(path) + u"/";
}

std::u16string Shortcut(const std::u16string& folder, const char16_t* name) { return folder + name + kShortcutEnding; }

constexpr char16_t kRunKey[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr char16_t kRunValue[] = u"Veyo";
constexpr char16_t kClientKey[] = u"Software\\kestrin\\veyo";
constexpr char16_t kUninstallKey[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Veyo6";
constexpr std::chrono::milliseconds kRegistryWait{3000};

// Why a registry entry stays, for the log.
const char16_t* RegistryFailure(LONG error) {
  switch (error) {
    case ERROR_ACCESS_DENIED: return u"access denied: the registry is read-only, or the key has subkeys";
    case ERROR_LOCK_VIOLATION: return u"another process holds the registry locked";
    case ERROR_REGISTRY_CORRUPT: return u"the registry is corrupt";
    case ERROR_CANTOPEN: return u"the registry cannot be opened";
    case ERROR_REGISTRY_IO_FAILED: return u"the registry cannot be read or written";
    default: return u"the registry refused it";
  }
}

// An entry that is not there needs no removal; any other failure leaves it, and says why.
void LogRegistryFailure(const char16_t* entry, LONG error) {
  if (error == ERROR_SUCCESS || error == ERROR_FILE_NOT_FOUND) return;
  log(u"VeyoUninstallCore::removeRegistryEntries, %s not removed, last error is %d: %s", entry, error,
      RegistryFailure(error));
}

const std::vector<std::u16string> kCopyRoot = {u"kestrin", u"veyo", u"setup", u"uninstall"};
constexpr char16_t kCopyName[] = u"uninstall.exe";
constexpr std::size_t kCopyBufferSize = 1 << 16;
constexpr mode_t kCopyMode = 0755;

// Writes all of `size` bytes; false (errno set) when they do not all go.
bool WriteAll(int file, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(file, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = ENOSPC;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Removes the copy in its folder `folder` inside `root`, and the folder, as far as they were made.
void RemoveCopy(int root, const std::string& folder) {
  const winport::ScopedFd copyFolder(openat(root, folder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (copyFolder) unlinkat(copyFolder.get(), winport::Utf16ToUtf8(kCopyName).c_str(), 0);
  unlinkat(root, folder.c_str(), AT_REMOVEDIR);
}

// Copies `program` to "<folder>/uninstall.exe" in a new folder `folder` inside `root`; 0, or the
// Win32 error why not, with nothing of the copy left behind.
DWORD CopyProgram(int root, const std::string& folder, const std::u16string& program) {
  if (mkdirat(root, folder.c_str(), kCopyMode) != 0) return winport::ErrorFromErrno(errno);
  const winport::ScopedFd copyFolder(openat(root, folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  const winport::ScopedFd source(open(winport::Utf16ToUtf8(program).c_str(), O_RDONLY | O_CLOEXEC));
  int error = copyFolder && source ? 0 : errno;
  if (error == 0) {
    const std::string name = winport::Utf16ToUtf8(kCopyName);
    winport::ScopedFd copy(
        openat(copyFolder.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kCopyMode));
    if (!copy) error = errno;
    std::vector<char> buffer(kCopyBufferSize);
    while (error == 0) {
      const ssize_t got = read(source.get(), buffer.data(), buffer.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 || (got > 0 && !WriteAll(copy.get(), buffer.data(), static_cast<std::size_t>(got)))) error = errno;
      if (got == 0) break;
    }
    // The last blocks of a full disk may be refused only when the file is closed.
    if (copy && close(copy.release()) != 0 && error == 0) error = errno;
  }
  if (error != 0) RemoveCopy(root, folder);
  return winport::ErrorFromErrno(error);
}

}  // namespace

VeyoUninstallCore::VeyoUninstallCore(VeyoUninstallObserver* observer, std::u16string programFile)
    : m_programFile(std::move(programFile)),
      m_cleaner(std::make_unique<VeyoFileCleaner>()),
      m_checker(std::make_unique<VeyoProcessChecker>()) {
  m_checker->setObserver(observer);
  m_cleaner->setObserver(observer);
}

VeyoUninstallCore::~VeyoUninstallCore() { stop(); }

void VeyoUninstallCore::stop() {
  m_checker->stop();
  m_cleaner->stop();
}

void VeyoUninstallCore::setPath(const std::u16string& path) {
  log(u"VeyoUninstallCore::setPath, path is %s", path);
  m_path = path;
  if (m_path.empty() || m_path.back() != u'/') m_path += u'/';
}

void VeyoUninstallCore::setFolder(const std::u16string& path, RemovalFolder folder) {
  log(u"VeyoUninstallCore::setPath, path is %s", path);
  m_path = folder.path;
  m_folder = std::move(folder);
}

void VeyoUninstallCore::setSilent(bool silent) {
  m_silent = silent;
  if (!silent) return;
  m_checker->setObserver(nullptr);
  m_cleaner->setObserver(nullptr);
}

void VeyoUninstallCore::startCheck() {
  if (m_checker->isStarted()) {
    m_checker->retry();
    return;
  }
  // The thread reads its own copy of the path, made before it starts.
  m_checker->setPath(m_path);
  m_checker->execute(true);
}

void VeyoUninstallCore::startClean(bool asThread) {
  m_cleaner->setPath(m_path);
  if (m_folder) m_cleaner->setFolder(std::move(m_folder));
  m_cleaner->execute(asThread);
}

bool VeyoUninstallCore::prepareUninstall() {
  // The copy will empty this folder: never copy for a folder that must not be emptied.
  std::u16string installFolder;
  const std::u16string refusal = refuseRemovalFolder(m_path, installFolder);
  if (!refusal.empty()) {
    log(u"VeyoUninstallCore::prepareUninstall, nothing copied: %s may not be removed, %s", m_path, refusal);
    return false;
  }
  installFolder.pop_back();
  // The copy's command line cannot carry a double quote inside its quoted path.
  if (installFolder.find(u'"') != std::u16string::npos) {
    log(u"VeyoUninstallCore::prepareUninstall, nothing copied: %s holds a double quote", installFolder);
    return false;
  }
  // Reached without following a link: the copies left by earlier removals are emptied from there.
  const OwnFolder copyRoot = openOwnFolder(kCopyRoot);
  if (!copyRoot) {
    log(u"VeyoUninstallCore::prepareUninstall, nothing copied: %s", copyRoot.refusal);
    return false;
  }

  GUID guid{};
  CoCreateGuid(&guid);
  WCHAR guidText[39] = {};
  StringFromGUID2(guid, guidText, 39);

  deleteFolderContentsAt(copyRoot.fd.get(), copyRoot.path, nullptr);
  const std::u16string copy = copyRoot.path + guidText + u"/" + kCopyName;
  const DWORD error = CopyProgram(copyRoot.fd.get(), winport::Utf16ToUtf8(guidText), m_programFile);
  if (error != ERROR_SUCCESS) {
    log(u"VeyoUninstallCore::prepareUninstall, copy file fail dest file is %s, last error is %d", copy, error);
    return false;
  }

  const std::u16string parameters =
      std::u16string(m_silent ? u"-silencedelete" : u"-delete") + u" -path \"" + installFolder + u"\"";
  log(u"para is %s", parameters);
  if (runExeFile(copy, parameters, false)) return true;
  // A copy that cannot run (a folder mounted without the right to run programs) is of no use.
  RemoveCopy(copyRoot.fd.get(), winport::Utf16ToUtf8(guidText));
  log(u"VeyoUninstallCore::prepareUninstall, the copy %s could not be started; it is removed", copy);
  return false;
}

void VeyoUninstallCore::removeRegistryEntries() {
  // The window waits for this with its buttons disabled: another process's lock is waited for a
  // few seconds in all, not 10 s a call.
  const winport::RegistryWaitLimit limit(kRegistryWait);
  HKEY run = nullptr;
  LONG result = RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_ALL_ACCESS, &run);
  if (result == ERROR_SUCCESS) {
    result = RegDeleteValueW(run, kRunValue);
    RegCloseKey(run);
  }
  LogRegistryFailure(u"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run value Veyo", result);
  LogRegistryFailure(u"HKEY_CURRENT_USER\\Software\\kestrin\\veyo", RegDeleteKeyW(HKEY_CURRENT_USER, kClientKey));
  LogRegistryFailure(u"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Veyo6",
                     RegDeleteKeyW(HKEY_CURRENT_USER, kUninstallKey));
}

void VeyoUninstallCore::removeShortcuts() {
  const std::u16string desktop = SpecialFolder(CSIDL_DESKTOPDIRECTORY);
  if (desktop.empty()) return;
  DeleteFileW(Shortcut(desktop, VeyoShortcutNames::kVoiceClient));
  DeleteFileW(Shortcut(desktop, VeyoShortcutNames::kGameHall));
  const std::u16string third = Shortcut(desktop, VeyoShortcutNames::kThirdProduct);
  if (PathFileExistsW(third.c_str())) DeleteFileW(third);

  const std::u16string programs = SpecialFolder(CSIDL_PROGRAMS);
  if (programs.empty()) return;
  const std::u16string maker = programs + kMakerFolder + u"/";
  DeleteFileW(Shortcut(maker, VeyoShortcutNames::kVoiceClient));
  DeleteFileW(Shortcut(maker, VeyoShortcutNames::kUninstallEntry));
  rmdir(winport::Utf16ToUtf8(programs + kMakerFolder).c_str());

  const std::u16string startMenu = SpecialFolder(CSIDL_STARTMENU);
  if (!startMenu.empty()) DeleteFileW(Shortcut(startMenu, VeyoShortcutNames::kVoiceClient));
}
