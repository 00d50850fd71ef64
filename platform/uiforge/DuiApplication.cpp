/*
 * The application singleton. appendThreadTask queues tasks for one worker thread, started on the
 * first append. The worker runs each task and moves it, under the same mutex, to a completed
 * queue. It then posts deliverCompleted to the object's thread, which runs the completion steps in
 * order. The destructor sets m_stopping and joins the worker. The object also holds the user
 * folder.
 */
#include "uiforge/DuiApplication.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QStandardPaths>

DuiApplication* DuiApplication::instance() {
  // A function-local static: built once, thread-safely, on the first call, and destroyed at
  // program exit.
  static std::unique_ptr<DuiApplication> application(new DuiApplication);
  return application.get();
}

DuiApplication::DuiApplication() {
  // Moving to the Qt application's thread makes the queued deliverCompleted calls run there. With
  // no Qt application yet, the object stays on the thread that created it.
  if (QCoreApplication* app = QCoreApplication::instance()) moveToThread(app->thread());
}

DuiApplication::~DuiApplication() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Set under the lock so the worker's wait predicate cannot miss it.
    m_stopping = true;
  }
  m_wake.notify_all();
  // Tasks still queued are dropped, since the worker returns as soon as it sees m_stopping. A task
  // already running finishes before join returns.
  if (m_worker.joinable()) m_worker.join();
}

void DuiApplication::appendThreadTask(std::unique_ptr<DuiThreadTask> task) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back(std::shared_ptr<DuiThreadTask>(std::move(task)));
    // The worker starts lazily and under the lock, so two first appends cannot both start one.
    if (!m_worker.joinable()) m_worker = std::thread(&DuiApplication::workerLoop, this);
  }
  m_wake.notify_one();
}

void DuiApplication::workerLoop() {
  for (;;) {
    std::shared_ptr<DuiThreadTask> task;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      // The predicate covers spurious wakeups and a notify sent before the worker began waiting.
      m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
      if (m_stopping) return;
      task = std::move(m_queue.front());
      m_queue.pop_front();
    }
    task->run();
    // The task crosses to the other thread under our own lock, not inside Qt's queued call, whose
    // lock lies in libQt5Core, out of ThreadSanitizer's sight.
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_completed.push_back(std::move(task));
    }
    // One call is posted per task. A call that finds the queue already drained by an earlier one
    // returns at once.
    QMetaObject::invokeMethod(this, "deliverCompleted", Qt::QueuedConnection);
  }
}

void DuiApplication::deliverCompleted() {
  for (;;) {
    std::shared_ptr<DuiThreadTask> task;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      // Each call drains every completed task. The lock is released before completed() runs, so a
      // completion step can append new tasks without deadlock.
      if (m_completed.empty()) return;
      task = std::move(m_completed.front());
      m_completed.pop_front();
    }
    task->completed();
  }
}

QString DuiApplication::currentUserPath() const {
  if (!m_currentUserPath.isEmpty()) return m_currentUserPath;
  const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  // Empty when Qt knows no writable data location.
  return dataHome.isEmpty() ? QString() : dataHome + QStringLiteral("/kestrin/veyo/user/");
}

void DuiApplication::setCurrentUserPath(const QString& path) {
  m_currentUserPath = path;
  // Adds one trailing slash so callers can append file names. An empty path stays empty, and
  // currentUserPath then falls back to its default.
  if (!m_currentUserPath.isEmpty() && !m_currentUserPath.endsWith(QLatin1Char('/'))) m_currentUserPath += QLatin1Char('/');
}
