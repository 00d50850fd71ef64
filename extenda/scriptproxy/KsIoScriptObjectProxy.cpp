#include "scriptproxy/KsIoScriptObjectProxy.h"

#include "KsAddonLog.h"
#include "scriptproxy/KsConfinedPath.h"
#include "uiforge/DuiApplication.h"
#include "uiforge/KsBinaryStream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

QIODevice::OpenMode openModeOf(const QString& mode) {
  QIODevice::OpenMode open = QIODevice::Text;
  for (const QChar c : mode) {
    if (c == QLatin1Char('r')) {
      open = QIODevice::ReadOnly | QIODevice::Text;
    } else if (c == QLatin1Char('w')) {
      open |= QIODevice::WriteOnly;
    } else if (c == QLatin1Char('a')) {
      open |= QIODevice::Append;
    } else if (c == QLatin1Char('t')) {
      open |= QIODevice::Truncate;
    } else if (c == QLatin1Char('b')) {
      open &= ~QIODevice::OpenMode(QIODevice::Text);
    }
  }
  return open;
}

// A text stream over the file from its position; the file's position is set back to what the
// stream consumed once it is done, since the stream reads ahead.
class TextReader {
 public:
  explicit TextReader(QFile* file) : m_file(file), m_stream(file) {
    m_stream.setCodec("UTF-8");
    // A new stream counts from 0 until it is told where it starts.
    m_stream.seek(file->pos());
  }
  ~TextReader() {
    const qint64 consumed = m_stream.pos();
    m_stream.setDevice(nullptr);
    if (consumed >= 0) m_file->seek(consumed);
  }
  QTextStream& stream() { return m_stream; }

 private:
  QFile* m_file;
  QTextStream m_stream;
};

}  // namespace

KsIoScriptObjectProxy::KsIoScriptObjectProxy(const QString& addonId, const QString& addonFolder, const QString& path,
                                             const QString& mode, bool useUserFolder, QObject* parent)
    : QObject(parent), m_addonId(addonId), m_addonFolder(addonFolder), m_file(new QFile(this)) {
  open(path, mode, useUserFolder);
}

KsIoScriptObjectProxy::~KsIoScriptObjectProxy() = default;

void KsIoScriptObjectProxy::open(const QString& path, const QString& mode, bool useUserFolder) {
  const QString base = useUserFolder ? DuiApplication::instance()->currentUserPath() : m_addonFolder;
  QString relative = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
  const QString ownPrefix = m_addonId + QLatin1Char('/');
  if (!m_addonId.isEmpty() && relative.startsWith(ownPrefix)) relative.remove(0, ownPrefix.size());
  QString why;
  const QString full = KsConfinedPath::join(base, relative, &why);
  if (full.isEmpty()) {
    ADDON_LOG(1, QStringLiteral("addonId:%1 file %2 refused: %3").arg(m_addonId, path, why));
    return;
  }
  QDir().mkpath(QFileInfo(full).path());
  m_file->setFileName(full);
  if (!m_file->open(openModeOf(mode))) {
    ADDON_LOG(1, QStringLiteral("addonId:%1 cannot open %2 (%3): %4").arg(m_addonId, full, mode, m_file->errorString()));
  }
}

bool KsIoScriptObjectProxy::isTextOpen() const { return m_file->isOpen() && m_file->isTextModeEnabled(); }

bool KsIoScriptObjectProxy::isBinaryOpen() const { return m_file->isOpen() && !m_file->isTextModeEnabled(); }

QString KsIoScriptObjectProxy::read(int len) {
  if (!isTextOpen()) return {};
  TextReader reader(m_file);
  return reader.stream().read(len > 0 ? len : m_file->size());
}

QString KsIoScriptObjectProxy::read() { return read(0); }

QString KsIoScriptObjectProxy::readLine(int maxLen) {
  if (!isTextOpen()) return {};
  TextReader reader(m_file);
  return reader.stream().readLine(qMax(maxLen, 0));
}

QString KsIoScriptObjectProxy::readLine() { return readLine(0); }

bool KsIoScriptObjectProxy::readBinary(KsBinaryStream* obj, int len) {
  if (obj == nullptr || !isBinaryOpen()) return false;
  obj->setData(m_file->read(len > 0 ? len : m_file->size()));
  return true;
}

bool KsIoScriptObjectProxy::readBinary(KsBinaryStream* obj) { return readBinary(obj, 0); }

int KsIoScriptObjectProxy::write(const QString& data) {
  if (!isTextOpen() || !m_file->isWritable()) return -1;
  const qint64 before = m_file->pos();
  QTextStream stream(m_file);
  stream.setCodec("UTF-8");
  stream << data;
  stream.flush();
  return static_cast<int>(m_file->pos() - before);
}

int KsIoScriptObjectProxy::writeBinary(KsBinaryStream* data) {
  if (data == nullptr || !isBinaryOpen() || !m_file->isWritable()) return -1;
  return static_cast<int>(m_file->write(data->data()));
}

int KsIoScriptObjectProxy::tell() { return static_cast<int>(m_file->pos()); }

void KsIoScriptObjectProxy::seek(int pos, int from) {
  constexpr int kFromCurrent = 1;
  constexpr int kFromEnd = 2;
  if (!m_file->isOpen()) return;
  qint64 target = pos;
  if (from == kFromCurrent) target += m_file->pos();
  if (from == kFromEnd) target += m_file->size();
  m_file->seek(qMax<qint64>(target, 0));
}

int KsIoScriptObjectProxy::size() { return static_cast<int>(m_file->size()); }

void KsIoScriptObjectProxy::close() { m_file->close(); }

void KsIoScriptObjectProxy::flush() { m_file->flush(); }

QDateTime KsIoScriptObjectProxy::createdTime() {
  if (m_file->fileName().isEmpty()) return {};
  const QFileInfo info(*m_file);
  const QDateTime born = info.birthTime();
  // Not every file system keeps a birth time.
  return born.isValid() ? born : info.metadataChangeTime();
}

QDateTime KsIoScriptObjectProxy::lastModified() {
  return m_file->fileName().isEmpty() ? QDateTime() : QFileInfo(*m_file).lastModified();
}

QDateTime KsIoScriptObjectProxy::lastRead() {
  return m_file->fileName().isEmpty() ? QDateTime() : QFileInfo(*m_file).lastRead();
}

QString KsIoScriptObjectProxy::fileName() { return m_file->fileName(); }
