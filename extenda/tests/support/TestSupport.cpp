#include "support/TestSupport.h"

#include "addonmanager/KsAddonResourceHandler.h"
#include "addonmanager/KsAddonVerifyKeys.h"
#include "KsAddonPackageWriter.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>


namespace extenda_test {

namespace {

// Images cached by the last test go while the application they need still exists.
class CacheEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { KsAddonResourceHandler::instance()->clearCaches(); }
};

[[maybe_unused]] const ::testing::Environment* const kCacheEnvironment =
    ::testing::AddGlobalTestEnvironment(new CacheEnvironment);

}  // namespace

LogCapture::LogCapture() {
  m_previous = ksbase::setLogSink([this](const ksbase::KsLogRecord& record) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines << record.text;
  });
}

LogCapture::~LogCapture() { ksbase::setLogSink(m_previous); }

QStringList LogCapture::lines() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_lines;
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
}

void writeVerifyKeys(const QList<QByteArray>& pems) {
  QByteArray text;
  for (const QByteArray& pem : pems) text += pem;
  writeFile(KsAddonVerifyKeys::settingsFile(), text);
}

QByteArray makePackage(const KsUtility::zip::MemoryEntries& entries, const QByteArray& privatePem) {
  return KsAddonPackageWriter::write(entries, privatePem);
}

KsUtility::zip::MemoryEntries sampleEntries() {
  QImage image(4, 3, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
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

QStringList treeOf(const QString& folder) {
  QStringList entries;
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) entries << QDir(folder).relativeFilePath(it.next());
  entries.sort();
  return entries;
}

}  // namespace extenda_test
