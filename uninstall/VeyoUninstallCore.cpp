#include "VeyoUninstallCore.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "RemovalFolderCheck.h"
#include "SetupLog.h"
#include "UninstallFunctions.h"
#include "base/ErrorCodes.h"
#include "base/ErrorFromErrno.h"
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

void VeyoUninstallCore::setPath(const std::u16string& path, const std::u16string& folder) {
  log(u"VeyoUninstallCore::setPath, path is %s", path);
  m_path = folder;
  if (m_path.empty() || m_path.back() != u'/') m_path += u'/';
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
  m_cleaner->execute(asThread);
}

void VeyoUninstallCore::prepareUninstall() {
  // The copy will empty this folder: never copy for a folder that must not be emptied.
  std::u16string installFolder;
  const std::u16string refusal = refuseRemovalFolder(m_path, installFolder);
  if (!refusal.empty()) {
    log(u"VeyoUninstallCore::prepareUninstall, nothing copied: %s may not be removed, %s", m_path, refusal);
    return;
  }
  installFolder.pop_back();
  // The copy's command line cannot carry a double quote inside its quoted path.
  if (installFolder.find(u'"') != std::u16string::npos) {
    log(u"VeyoUninstallCore::prepareUninstall, nothing copied: %s holds a double quote", installFolder);
    return;
  }
  const std::u16string appData = applicationDataFolder();
  if (appData.empty()) {
    log(u"VeyoUninstallCore::prepareUninstall, nothing copied: the application-data folder is unknown");
    return;
  }

  GUID guid{};
  CoCreateGuid(&guid);
  WCHAR guidText[39] = {};
  StringFromGUID2(guid, guidText, 39);

  const std::u16string copyRoot = appData + u"setup/uninstall/";
  emptyFolder(copyRoot);
  const std::u16string copyFolder = copyRoot + guidText;
  SHCreateDirectory(nullptr, copyFolder.c_str());
  const std::u16string copy = copyFolder + u"/uninstall.exe";
  std::error_code error;
  std::filesystem::copy_file(winport::Utf16ToUtf8(m_programFile), winport::Utf16ToUtf8(copy),
                             std::filesystem::copy_options::overwrite_existing, error);
  if (error) {
    log(u"VeyoUninstallCore::prepareUninstall, copy file fail dest file is %s, last error is %d", copy,
        winport::ErrorFromErrno(error.value()));
  }

  const std::u16string parameters =
      std::u16string(m_silent ? u"-silencedelete" : u"-delete") + u" -path \"" + installFolder + u"\"";
  log(u"para is %s", parameters);
  runExeFile(copy, parameters, false);
}

void VeyoUninstallCore::removeRegistryEntries() {
  HKEY run = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0, KEY_ALL_ACCESS,
                    &run) == ERROR_SUCCESS) {
    RegDeleteValueW(run, u"Veyo");
    RegCloseKey(run);
  }
  RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\kestrin\\veyo");
  RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Veyo6");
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
