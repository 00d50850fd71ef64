#pragma once
// The file work of a removal, done by the uninstaller's copy: hands the uninstall to the two
// sibling programs, ends the programs that run from the installation folder, deletes the folder,
// and reports each step to the observer.
//
// Configured by the main thread, then runs on its own thread (progress window) or on the main
// thread (silent removal). Its step counter is touched by the running thread alone.

#include <string>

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
  using WorkerThread::execute;
  // The whole removal.
  void execute();

  // The installation's number from "ProductInfo.txt" in its per-installation folder; 1 when the
  // file or the number is missing, or the number is 0.
  static int productInfoNumber(const std::u16string& installFolder);

 protected:
  void run() override { execute(); }

 private:
  void reportProgress(const std::u16string& text);
  void startExitcount();
  void startVeyoRun();
  void endInstallationProcesses();
  void deleteDirectory(const std::u16string& folder);

  std::u16string m_path;
  VeyoUninstallObserver* m_observer = nullptr;
  int m_step = 0;
};
