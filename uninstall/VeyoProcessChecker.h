#pragma once
// The running-client check of the interactive run: on its own thread, finds out whether the client
// runs from the installation folder, tells the observer, and waits for the user's retry.
//
// Configured by the main thread before the thread starts; afterwards the main thread only asks
// for a retry or a stop.

#include <atomic>
#include <string>

#include "WorkerThread.h"

class VeyoUninstallObserver;

class VeyoProcessChecker : public WorkerThread {
 public:
  static constexpr char16_t kClientFileName[] = u"Veyo.exe";

  VeyoProcessChecker() = default;
  ~VeyoProcessChecker() override;

  void setObserver(VeyoUninstallObserver* observer) { m_observer = observer; }
  // The installation folder, ending in "/".
  void setPath(const std::u16string& path) { m_path = path; }
  // Makes a waiting check look again.
  void retry() { m_retry = true; }

  // Whether a process runs the program "<folder>Veyo.exe" (names compare exactly).
  static bool isClientRunning(const std::u16string& folder);

 protected:
  void run() override;

 private:
  static constexpr int kPollMilliseconds = 10;

  std::atomic<bool> m_retry{false};
  std::u16string m_path;
  VeyoUninstallObserver* m_observer = nullptr;
};
