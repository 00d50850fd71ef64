#include "support/TestSupport.h"

#include "testing/BuildPaths.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace extenda_test {

namespace {

// Ends the application object after the last test, before the process's own clean-up (the
// framework then lets go of its add-ons and cached images).
class ApplicationEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { delete QCoreApplication::instance(); }
};

}  // namespace

void ensureApplication() {
  static int argc = 1;
  static char name[] = "extenda_tests";
  static char* argv[] = {name, nullptr};
  // The test environment should say offscreen, but do not rely on it: a run by hand has no display.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (QCoreApplication::instance() != nullptr) return;
  new QApplication(argc, argv);
  ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // A running event loop would also carry out deleteLater; processEvents alone does not.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThread::msleep(1);
  }
  return true;
}

LogCapture::LogCapture() {
  m_previous = ksbase::setLogSink([this](const ksbase::KsLogRecord& record) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines << record.text;
    m_modules << record.module;
  });
}

LogCapture::~LogCapture() { ksbase::setLogSink(m_previous); }

QStringList LogCapture::lines() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_lines;
}

QStringList LogCapture::linesOf(const QString& module) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  QStringList lines;
  for (int i = 0; i < m_lines.size(); ++i) {
    if (m_modules.at(i) == module) lines << m_lines.at(i);
  }
  return lines;
}

bool LogCapture::contains(const QString& text) const { return count(text) > 0; }

int LogCapture::count(const QString& text) const {
  int n = 0;
  for (const QString& line : lines()) n += line.contains(text) ? 1 : 0;
  return n;
}

void LogCapture::clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_lines.clear();
  m_modules.clear();
}

int runPackTool(const QStringList& arguments) {
  constexpr int kToolDeadlineMs = 60000;
  QProcess tool;
  tool.start(QString::fromStdString((ks_testing::BinDir() / "ksaddonpack").string()), arguments);
  if (!tool.waitForFinished(kToolDeadlineMs)) return -1;
  return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

}  // namespace extenda_test
