/*
 * Looks for a process running this installation's client and reports it from the checker's thread.
 * Each time run finds the client, it clears the retry flag, tells the observer, and polls every
 * kPollMilliseconds until retry() or a stop. Only once the client is gone does it report that the
 * client exited.
 */
#include "VeyoProcessChecker.h"

#include <chrono>
#include <thread>

#include "VeyoUninstallObserver.h"
#include "base/ScopedHandle.h"
#include "kernel/KernelObject.h"
#include "kernel/ProcessSnapshot.h"

VeyoProcessChecker::~VeyoProcessChecker() { stop(); }

bool VeyoProcessChecker::isClientRunning(const std::u16string& folder) {
  const winport::ScopedHandle processes(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  // A failed snapshot counts as not running.
  if (!processes) return false;
  const std::u16string clientPath = folder + kClientFileName;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(processes.get(), &entry); more; more = Process32NextW(processes.get(), &entry)) {
    if (std::u16string(entry.szExeFile) != kClientFileName) continue;
    // The first module in a process's module list is its executable; processes whose modules
    // cannot be read are skipped.
    const winport::ScopedHandle modules(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, entry.th32ProcessID));
    if (!modules) continue;
    MODULEENTRY32W module{};
    module.dwSize = sizeof module;
    // Linux names are case-sensitive: only the exact path is this installation's client.
    if (Module32FirstW(modules.get(), &module) && clientPath == module.szExePath) return true;
  }
  return false;
}

void VeyoProcessChecker::run() {
  if (m_observer == nullptr) return;
  while (isClientRunning(m_path)) {
    // Cleared before the observer is told, so a retry that the observer requests still counts.
    m_retry = false;
    m_observer->onClientRunning();
    while (!m_retry) {
      // A stop ends the thread without calling onClientExited.
      if (stopRequested()) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(kPollMilliseconds));
    }
  }
  m_observer->onClientExited();
}
