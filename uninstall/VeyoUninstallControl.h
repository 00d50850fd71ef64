#pragma once
// The spine of the uninstaller: reads the run model from the command line and drives the core, the
// file cleaner and the windows; the worker threads report back to it as its observer.
//
// Lives on the main thread. The observer operations run on the worker threads and only forward
// to the view's posting operations and to the core.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "RemovalFolderCheck.h"
#include "VeyoUninstallObserver.h"

class KsCommandLine;
class VeyoUninstallCore;
class VeyoUninstallView;

class VeyoUninstallControl : public VeyoUninstallObserver {
 public:
  // kUnreadable: the command line does not carry the process's arguments faithfully; kNoDisplay: a
  // run model with windows has no display to show them on. Nothing runs in either.
  enum RunModel { kNoDisplay = -2, kUnreadable = -1, kInteractive = 0, kSilent = 1, kDelete = 2, kSilentDelete = 3 };

  // Shows the uninstaller's windows; the self-copy copies the running program.
  VeyoUninstallControl();
  // Uses `view` for the windows and copies `programFile` (when not empty) in the self-copy.
  VeyoUninstallControl(std::unique_ptr<VeyoUninstallView> view, std::u16string programFile = std::u16string());
  ~VeyoUninstallControl() override;
  VeyoUninstallControl(const VeyoUninstallControl&) = delete;
  VeyoUninstallControl& operator=(const VeyoUninstallControl&) = delete;

  // The confirm (or retry) button of the prompt window.
  virtual void onConfirm();

  // Reads the run model from the process's command line and starts it. Returns the run model, or
  // kNoDisplay for the models with windows when there is no display to show them on.
  int uninstall(const KsCommandLine& commandLine, bool hasDisplay = true);
  // The same, once the command line is found to carry `arguments`, the process's real ones; else
  // logs why, does nothing and returns kUnreadable.
  int uninstall(const KsCommandLine& commandLine, const std::vector<std::string>& arguments, bool hasDisplay);

  // Whether the windows show where someone can see them: a platform chosen in QT_QPA_PLATFORM, or
  // the display in DISPLAY, reached. Read it once the application object is made: only then is it
  // known whether that display could be opened.
  static bool hasDisplay();

  // The run model of a command line; for models 2 and 3 `folder` gets the checked folder to remove,
  // opened.
  static int readRunModel(const KsCommandLine& commandLine, RemovalFolder& folder);

  void onClientRunning() override;
  void onClientExited() override;
  void onProgress(const std::u16string& text, int done, int total) override;
  void onCleanFinished() override;

  VeyoUninstallCore& core() { return *m_core; }

  // The process's exit code once the message loop has ended with `loopResult`: waits for the worker
  // threads, then 1 when the run failed although the loop did not (the copy could not be made or
  // started, or the removal left something in the folder), else `loopResult`. A failure is never
  // reported as success.
  int finish(int loopResult);

 private:
  static bool readsFaithfully(const KsCommandLine& commandLine, const std::vector<std::string>& arguments);
  static bool isPathValid(const KsCommandLine& commandLine, RemovalFolder& folder);
  void _initPath();
  static void quit();

  std::atomic<bool> m_copyFailed{false};  // set on the check thread in the interactive run
  std::unique_ptr<VeyoUninstallCore> m_core;
  std::unique_ptr<VeyoUninstallView> m_view;
};
