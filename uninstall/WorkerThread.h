#pragma once
// Base of the uninstaller's worker objects (the running-client check and the file cleaner): runs
// `run()` on a thread of its own or on the caller's thread, and asks it to stop.
//
// Owned and driven by the main thread; only `stopRequested()` is read by the worker.

#include <atomic>
#include <thread>

class WorkerThread {
 public:
  WorkerThread() = default;
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;
  // Derived classes stop the thread in their own destructors, before their fields go.
  virtual ~WorkerThread();

  // Starts `run()` on a new thread; false when no thread could be made.
  bool start();
  // true: `start()`; false: `run()` to its end on the calling thread.
  void execute(bool asThread);
  // Waits for the thread, when one is held.
  void wait();
  // Asks the thread to stop and waits for it.
  void stop();
  bool isStarted() const { return m_thread.joinable(); }
  bool stopRequested() const { return m_stop.load(); }

 protected:
  virtual void run() = 0;

 private:
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
};
