#pragma once
// The file work of a removal, done by the uninstaller's copy: hands the uninstall to the two
// sibling programs, ends the programs that run from the installation folder, deletes the folder,
// and reports each step to the observer.
//
// Configured by the main thread, then runs on its own thread (progress window) or on the main
// thread (silent removal). Its step counter is touched by the running thread alone.

#include <string>
#include <vector>

#include "RemovalFolderCheck.h"
#include "WorkerThread.h"

class VeyoUninstallObserver;

class VeyoFileCleaner : public WorkerThread {
 public:
  static constexpr int kProgressTotal = 200;
  static constexpr char16_t kVersionFolder[] = u"6.8.0.1";

  VeyoFileCleaner() = default;
  ~VeyoFileCleaner() override;

  void setObserver(VeyoUninstallObserver* observer) { m_observer = observer; }
  // The installation folder, ending in "/"; an empty path keeps the old one.
  void setPath(const std::u16string& path);
  // The installation folder as its check opened it: the removal works through it alone. Without
  // it, the removal checks and opens the path itself when it starts.
  void setFolder(RemovalFolder folder) { m_folder = std::move(folder); }
  using WorkerThread::execute;
  // The whole removal.
  void execute();

  // The installation's number from "ProductInfo.txt" in its per-installation folder; 1 when the
  // file or the number is missing, or the number is 0, or the file is refused (a link, a FIFO,
  // anything but a regular file: logged).
  static int productInfoNumber(const std::u16string& installFolder);

  // What the last removal left in the installation folder: at most kMaxLeftPaths paths (files that
  // could not be deleted; folders that could not be removed, entered or listed, with the entries
  // they listed; mount points; folders moved away, with what they still held; the installation
  // folder itself when nothing inside it stayed), in the order met, and how many there were. Read
  // by the thread that ran the removal, or after it was joined.
  static constexpr int kMaxLeftPaths = 199;
  const std::vector<std::u16string>& leftPaths() const { return m_leftPaths; }
  int leftCount() const { return m_leftCount; }

 protected:
  void run() override { execute(); }

 private:
  void reportProgress(const std::u16string& text);
  void startExitcount();
  void startVeyoRun();
  void endInstallationProcesses();
  bool liesInInstallationFolder(const std::u16string& program) const;
  void deleteDirectory();
  void removeInstallationFolder();
  void noteLeft(const std::u16string& path);

  std::u16string m_path;
  RemovalFolder m_folder;
  VeyoUninstallObserver* m_observer = nullptr;
  int m_step = 0;
  std::vector<std::u16string> m_leftPaths;
  int m_leftCount = 0;
};
