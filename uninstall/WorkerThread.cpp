/*
 * Runs the derived class's run() either on a thread of its own or on the caller's thread. It stops
 * that thread by raising a flag the worker polls and then joining it.
 */
#include "WorkerThread.h"

#include <system_error>

#include "SetupLog.h"

WorkerThread::~WorkerThread() { stop(); }

bool WorkerThread::start() {
  try {
    m_thread = std::thread([this] { run(); });
  } catch (const std::system_error& error) {
    log(u"WorkerThread::start, thread creation failed, error is %d", error.code().value());
    return false;
  }
  return true;
}

void WorkerThread::execute(bool asThread) {
  if (asThread) {
    start();
  } else {
    run();
  }
}

void WorkerThread::wait() {
  if (m_thread.joinable()) m_thread.join();
}

void WorkerThread::stop() {
  if (m_thread.joinable()) {
    m_stop = true;
    wait();
  }
  // Cleared after the join so that a later start() begins without a stale request. It is also
  // cleared when no thread was held.
  m_stop = false;
}
