/*
 * Keeps one runtime for the process as a lazily made instance. It starts and stops the base
 * library and its three threads while holding one lock, so that concurrent Start and Stop calls
 * run one at a time.
 */
#include "framework/IpcRuntime.h"

#include "framework/SendBudget.h"
#include "framework/ServiceRegistry.h"
#include "vpbase/BaseThread.h"
#include "vpbase/LazyInstance.h"

using base::BaseThread;
using base::BaseThreadRunner;

namespace {

base::LazyInstance<IpcRuntime> g_runtime;

}  // namespace

IpcRuntime& IpcRuntime::Get() { return g_runtime.Get(); }

bool IpcRuntime::Start() {
  base::AutoLock hold(lock_);
  if (started_) return true;
  // The send bound is read again on each start, so an environment variable a test sets before
  // starting takes effect.
  SendBudget::ReadBound();
  base::StartUpMain::StartupBaseLib();
  // Returns at the first thread that fails to start, leaving started_ false.
  for (BaseThread::ID id : { BaseThread::IPC_CONTROL_THREAD, BaseThread::IPC_CALLBACK_THREAD, BaseThread::IPC_IO_THREAD }) {
    if (BaseThreadRunner::StartThread(id) == -1) return false;
  }
  started_ = true;
  return true;
}

void IpcRuntime::Stop() {
  base::AutoLock hold(lock_);
  if (!started_) return;
  // The control thread closes them before it stops, and the I/O thread their pipes after.
  for (auto& service : ServiceRegistry::Get().Snapshot()) service->ReleaseChannels();
  // The callback thread stops first, then the control thread, and the I/O thread last.
  for (BaseThread::ID id : { BaseThread::IPC_CALLBACK_THREAD, BaseThread::IPC_CONTROL_THREAD, BaseThread::IPC_IO_THREAD }) {
    BaseThreadRunner::StopThread(id);
  }
  base::StartUpMain::ShutdownBaseLib();
  started_ = false;
}
