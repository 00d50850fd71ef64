#pragma once
// The installation folder and the jobs of an uninstall that are not file deletion: the
// running-client check, the self-copy and its restart, and at the very end the removal of the
// client's registry entries and shortcuts. Owns and starts the two worker objects.
//
// Made and configured on the main thread; the worker threads only read its fields afterwards.

#include <memory>
#include <string>

#include "RemovalFolderCheck.h"
#include "VeyoFileCleaner.h"
#include "VeyoProcessChecker.h"

class VeyoUninstallObserver;

// The display names of the client's shortcuts; each shortcut file is the name followed by ".lnk".
struct VeyoShortcutNames {
  static constexpr char16_t kVoiceClient[] = u"Veyo";
  static constexpr char16_t kGameHall[] = u"Veyo游戏大厅";
  static constexpr char16_t kThirdProduct[] = u"Veyo直播";
  static constexpr char16_t kUninstallEntry[] = u"卸载Veyo";
};

class VeyoUninstallCore {
 public:
  // `programFile` is the program that the self-copy copies: the running program itself.
  VeyoUninstallCore(VeyoUninstallObserver* observer, std::u16string programFile);
  // Stops and joins both worker threads.
  ~VeyoUninstallCore();
  VeyoUninstallCore(const VeyoUninstallCore&) = delete;
  VeyoUninstallCore& operator=(const VeyoUninstallCore&) = delete;

  // Logs `path` and keeps it as the installation folder, with a closing "/".
  void setPath(const std::u16string& path);
  // Logs `path` as it was given and keeps `folder`, the installation folder it names as its check
  // opened it: the removal works through that folder alone.
  void setFolder(const std::u16string& path, RemovalFolder folder);
  const std::u16string& path() const { return m_path; }
  // Silent runs report nothing: both workers lose their observer.
  void setSilent(bool silent);

  // The first call starts the check thread; later calls make the waiting check look again.
  void startCheck();
  void startClean(bool asThread);
  // Copies the program out of the installation folder and starts the copy to delete it. False, with
  // a log line and no copy left behind, when it copied or started nothing.
  bool prepareUninstall();
  void removeRegistryEntries();
  void removeShortcuts();
  // Asks both worker threads to stop and waits for them (the cleaner always runs to its end).
  void stop();

  const std::u16string& programFile() const { return m_programFile; }
  // What the last removal left (VeyoFileCleaner); read on the cleaner thread or after it was joined.
  const VeyoFileCleaner& cleaner() const { return *m_cleaner; }

 private:
  bool m_silent = false;
  std::u16string m_path;
  RemovalFolder m_folder;  // until the removal takes it
  std::u16string m_programFile;
  std::unique_ptr<VeyoFileCleaner> m_cleaner;
  std::unique_ptr<VeyoProcessChecker> m_checker;
};
