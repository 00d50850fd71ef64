#include "support/TestSupport.h"

#include "addonmanager/KsAddonResourceHandler.h"
#include "addonmanager/KsAddonVerifyKeys.h"
#include "KsAddonPackageWriter.h"
#include "testing/BuildPaths.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QImage>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>


namespace extenda_test {

namespace {

// Ends the application object after the last test, before the process's own clean-up; images
// cached by then go first, since they need the application.
class ApplicationEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    KsAddonResourceHandler::instance()->clearCaches();
    delete QCoreApplication::instance();
  }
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

void writeVerifyKeys(const QList<QByteArray>& pems) {
  QByteArray text;
  for (const QByteArray& pem : pems) text += pem;
  writeFile(KsAddonVerifyKeys::settingsFile(), text);
}

QByteArray makePackage(const KsUtility::zip::MemoryEntries& entries, const QByteArray& privatePem) {
  return KsAddonPackageWriter::write(entries, privatePem);
}

QByteArray pngOf(const QColor& colour) {
  ensureApplication();
  QImage image(4, 3, QImage::Format_ARGB32);
  image.fill(colour);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

QByteArray tocOf(uint version, const QStringList& scripts) {
  QByteArray toc = "<xmltoc><toc><version>" + QByteArray::number(version) + "</version><addonType>1</addonType><scripts>";
  for (const QString& script : scripts) toc += "<file>" + script.toUtf8() + "</file>";
  return toc + "</scripts></toc></xmltoc>";
}

KsUtility::zip::MemoryEntries addonEntries(uint version, const QList<QPair<QString, QByteArray>>& scripts,
                                           const KsUtility::zip::MemoryEntries& more) {
  QStringList names;
  for (const auto& script : scripts) names << script.first;
  KsUtility::zip::MemoryEntries entries {qMakePair(QStringLiteral("toc"), tocOf(version, names))};
  entries += scripts;
  entries += more;
  return entries;
}

KsUtility::zip::MemoryEntries sampleEntries() {
  const QByteArray png = pngOf(Qt::red);
  return {
      qMakePair(QStringLiteral("toc"),
                QByteArray("<xmltoc><toc><version>3</version><scripts><f>main.js</f></scripts></toc></xmltoc>")),
      qMakePair(QStringLiteral("main.js"), QByteArray("function main() {}")),
      qMakePair(QStringLiteral("ui/main.xml"), QByteArray("<window><title>\xe4\xbd\xa0\xe5\xa5\xbd</title></window>")),
      qMakePair(QStringLiteral("img/red.png"), png),
  };
}

bool writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

int runPackTool(const QStringList& arguments) {
  constexpr int kToolDeadlineMs = 60000;
  QProcess tool;
  tool.start(QString::fromStdString((ks_testing::BinDir() / "ksaddonpack").string()), arguments);
  if (!tool.waitForFinished(kToolDeadlineMs)) return -1;
  return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

QStringList treeOf(const QString& folder) {
  QStringList entries;
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) entries << QDir(folder).relativeFilePath(it.next());
  entries.sort();
  return entries;
}

}  // namespace extenda_test
