/*
 * Checks two services of the DuiApplication singleton. Appended thread tasks each run off the main
 * thread and report completion on the main thread, in the order they were appended. The current
 * user path starts under the data home, takes a set path with a trailing slash added, and gives a
 * default again once an empty path is set.
 */
#include "uiforge/DuiApplication.h"

#include "testing/TempHome.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include "testing/WaitUntil.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace {

// Shared record of what the tasks saw; run and completed are called on different threads, so every
// append holds the mutex.
struct Journal {
  std::mutex mutex;
  std::vector<int> ran;
  std::vector<int> completed;
  std::vector<bool> ranOnMain;
  std::vector<bool> completedOnMain;
};

class RecordingTask : public DuiThreadTask {
 public:
  RecordingTask(Journal& journal, int index) : m_journal(journal), m_index(index) {}
  void run() override {
    std::lock_guard<std::mutex> lock(m_journal.mutex);
    m_journal.ran.push_back(m_index);
    // Compares with the application object's thread, so false means the task ran on some other
    // thread.
    m_journal.ranOnMain.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
  }
  void completed() override {
    std::lock_guard<std::mutex> lock(m_journal.mutex);
    m_journal.completed.push_back(m_index);
    m_journal.completedOnMain.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
  }

 private:
  Journal& m_journal;
  int m_index;
};

TEST(DuiApplicationTest, TasksRunInOrderOnAWorkerAndCompleteOnTheMainThread) {
  Journal journal;
  // Five tasks appended in a row; the expected lists 0 to 4 show that both running and completing
  // kept the order of appending.
  for (int i = 0; i < 5; ++i) DuiApplication::instance()->appendThreadTask(std::make_unique<RecordingTask>(journal, i));
  ks_testing::WaitUntil([&] {
    std::lock_guard<std::mutex> lock(journal.mutex);
    return journal.completed.size() == 5;
  });
  std::lock_guard<std::mutex> lock(journal.mutex);
  EXPECT_EQ(journal.ran, (std::vector<int> {0, 1, 2, 3, 4}));
  EXPECT_EQ(journal.completed, (std::vector<int> {0, 1, 2, 3, 4}));
  EXPECT_EQ(journal.ranOnMain, std::vector<bool>(5, false));
  EXPECT_EQ(journal.completedOnMain, std::vector<bool>(5, true));
}

TEST(DuiApplicationTest, CurrentUserPathIsTheHostsElseUnderTheDataHome) {
  ks_testing::TempHome home;
  DuiApplication* application = DuiApplication::instance();
  EXPECT_EQ(application->currentUserPath(), QString::fromStdString(home.dataHome().string()) + QStringLiteral("/kestrin/veyo/user/"));
  application->setCurrentUserPath(QStringLiteral("/srv/users/42"));
  // A path given without a trailing slash comes back with one.
  EXPECT_EQ(application->currentUserPath(), QStringLiteral("/srv/users/42/"));
  // An empty path drops the one that was set and gives a default again; only its ending is checked
  // here.
  application->setCurrentUserPath(QString());
  EXPECT_TRUE(application->currentUserPath().endsWith(QStringLiteral("/.local/share/kestrin/veyo/user/")));
}

}  // namespace
