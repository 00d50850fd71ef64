#include "VeyoProcessChecker.h"

#include <chrono>
#include <thread>

#include "VeyoUninstallObserver.h"
#include "kernel/KernelObject.h"
#include "kernel/ProcessSnapshot.h"

VeyoProcessChecker::~VeyoProcessChecker() { stop(); }

bool VeyoProcessChecker::isClientRunning(const std::u16string& folder) {
  HANDLE processes = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (processes == INVALID_HANDLE_VALUE) return false;
  const std::u16string clientPath = folder + kClientFileName;
  bool running = false;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(processes, &entry); more && !running; more = Process32NextW(processes, &entry)) {
    if (std::u16string(entry.szExeFile) != kClientFileName) continue;
    HANDLE modules = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, entry.th32ProcessID);
    if (modules == INVALID_HANDLE_VALUE) continue;
    MODULEENTRY32W module{};
    module.dwSize = sizeof module;
    // Linux names are case-sensitive: only the exact path is this installation's client.
    running = Module32FirstW(modules, &module) && clientPath == module.szExePath;
    CloseHandle(modules);
  }
  CloseHandle(processes);
  return running;
}

void VeyoProcessChecker::run() {
  if (m_observer == nullptr) return;
  while (isClientRunning(m_path)) {
    m_retry = false;
    m_observer->onClientRunning();
    while (!m_retry) {
      if (stopRequested()) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(kPollMilliseconds));
    }
  }
  m_observer->onClientExited();
}
