#pragma once
// The widget library's application object, as far as add-ons use it: a queue of thread tasks and
// the signed-in user's folder. Each task runs on one worker thread, in the order appended; its
// completion step then runs on the thread that owns the application object (the user-interface
// thread).

#include <QObject>
#include <QString>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

class DuiThreadTask {
 public:
  virtual ~DuiThreadTask() = default;
  virtual void run() = 0;        // on the worker thread
  virtual void completed() = 0;  // on the user-interface thread, after run
};

class DuiApplication : public QObject {
  Q_OBJECT

 public:
  // Made on first use, owned by the thread of the Qt application object.
  static DuiApplication* instance();

  void appendThreadTask(std::unique_ptr<DuiThreadTask> task);

  // The current user's folder, ending with '/': as the host set it, else
  // $XDG_DATA_HOME/kestrin/veyo/user/ (not created here). User-interface thread.
  QString currentUserPath() const;
  void setCurrentUserPath(const QString& path);

  ~DuiApplication() override;

 private:
  DuiApplication();
  void workerLoop();
  // On the user-interface thread: the completion steps of the tasks that ran, in order.
  Q_INVOKABLE void deliverCompleted();

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<std::shared_ptr<DuiThreadTask>> m_queue;
  std::deque<std::shared_ptr<DuiThreadTask>> m_completed;  // ran, completion step not yet run
  bool m_stopping { false };
  std::thread m_worker;
  QString m_currentUserPath;
};
