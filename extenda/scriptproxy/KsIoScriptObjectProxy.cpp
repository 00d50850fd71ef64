/*
 * Backs the script File object: the constructor confines the path to the add-on or user folder
 * with KsConfinedPath, turns the mode letters into a Qt open mode, and opens a POSIX descriptor
 * that it hands to a child QFile. Text reads and writes go through a UTF-8 QTextStream, binary
 * ones through KsBinaryStream. Each checks the open mode first, so a file that failed to open
 * reads empty and writes -1. Times always come from the stored name, and size does when the file
 * is closed.
 */
#include "scriptproxy/KsIoScriptObjectProxy.h"

#include "KsAddonLog.h"
#include "scriptproxy/KsConfinedPath.h"
#include "uiforge/DuiApplication.h"
#include "uiforge/KsBinaryStream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Letters apply in order: 'r' resets to read-only text, so "wr" only reads while "rw" reads and
// writes; 'b' clears text mode. No letter leaves only Text, which openRegularFile refuses.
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

bool writes(QIODevice::OpenMode mode) { return (mode & (QIODevice::WriteOnly | QIODevice::Append)) != 0; }

// The flags Qt would open the file with. A read-only open truncates nothing.
int openFlagsOf(QIODevice::OpenMode mode) {
  int flags = O_RDONLY;
  if (writes(mode)) flags = (mode & QIODevice::ReadOnly) ? O_RDWR | O_CREAT : O_WRONLY | O_CREAT;
  if (mode & QIODevice::Append) {
    flags |= O_APPEND;
  } else if (writes(mode) && ((mode & QIODevice::Truncate) || !(mode & QIODevice::ReadOnly))) {
    flags |= O_TRUNC;
  }
  return flags;
}

// Opens path into file when it is a regular file (or, for writing, a new one). Anything else
// fails at once: the open never waits, as it would for a pipe without a writer, and a device or
// pipe is never read or written.
bool openRegularFile(QFile* file, const QString& path, QIODevice::OpenMode mode, QString* why) {
  if ((mode & (QIODevice::ReadOnly | QIODevice::WriteOnly | QIODevice::Append)) == 0) {
    *why = QStringLiteral("the mode neither reads nor writes");
    return false;
  }
  // O_NONBLOCK keeps open from waiting on a FIFO, O_NOCTTY keeps a terminal from becoming the
  // controlling one, and O_CLOEXEC keeps the descriptor out of child processes.
  const int flags = openFlagsOf(mode) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  const int fd = ::open(QFile::encodeName(path).constData(), flags, 0666);
  if (fd < 0) {
    *why = QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  struct stat status {};
  // Checking the opened descriptor, not the path, tests the very file that was opened.
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    *why = QStringLiteral("not a regular file");
    return false;
  }
  // O_NONBLOCK was only needed for the open; it is cleared before the QFile takes the descriptor.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // AutoCloseHandle makes the QFile close fd when it closes; on failure fd is closed here instead.
  if (!file->open(fd, mode, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    *why = file->errorString();
    return false;
  }
  return true;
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
    // The stream's pos() counts what it handed out, not its read-ahead, so the next read starts
    // where this one stopped; a negative pos leaves the file as is.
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
  // A path starting with the add-on's own id, such as "<id>/data.txt", is taken relative to the
  // folder itself, not to a subfolder named after the id.
  if (!m_addonId.isEmpty() && relative.startsWith(ownPrefix)) relative.remove(0, ownPrefix.size());
  QString why;
  const QString full = KsConfinedPath::join(base, relative, &why);
  if (full.isEmpty()) {
    // A refused path leaves m_fileName empty and the file closed.
    ADDON_LOG(1, QStringLiteral("addonId:%1 file %2 refused: %3").arg(m_addonId, path, why));
    return;
  }
  const QIODevice::OpenMode openMode = openModeOf(mode);
  // Only a file that may be written needs its folder made.
  if (writes(openMode)) QDir().mkpath(QFileInfo(full).path());
  // The name is kept even if the open below fails, so size and the times can still report on it.
  m_fileName = full;
  if (!openRegularFile(m_file, full, openMode, &why)) {
    ADDON_LOG(1, QStringLiteral("addonId:%1 cannot open %2 (%3): %4").arg(m_addonId, full, mode, why));
  }
}

bool KsIoScriptObjectProxy::isTextOpen() const { return m_file->isOpen() && m_file->isTextModeEnabled(); }

bool KsIoScriptObjectProxy::isBinaryOpen() const { return m_file->isOpen() && !m_file->isTextModeEnabled(); }

QString KsIoScriptObjectProxy::read(int len) {
  if (!isTextOpen()) return {};
  TextReader reader(m_file);
  // A len of 0 or less reads the rest; the file's byte size bounds the character count, which is
  // enough since each UTF-8 character takes at least one byte.
  return reader.stream().read(len > 0 ? len : m_file->size());
}

QString KsIoScriptObjectProxy::read() { return read(0); }

QString KsIoScriptObjectProxy::readLine(int maxLen) {
  if (!isTextOpen()) return {};
  TextReader reader(m_file);
  // A negative maxLen becomes 0, which QTextStream::readLine treats as no limit.
  return reader.stream().readLine(qMax(maxLen, 0));
}

QString KsIoScriptObjectProxy::readLine() { return readLine(0); }

bool KsIoScriptObjectProxy::readBinary(KsBinaryStream* obj, int len) {
  if (obj == nullptr || !isBinaryOpen()) return false;
  // Bytes are copied as they are; a len of 0 or less reads to the end.
  obj->setData(m_file->read(len > 0 ? len : m_file->size()));
  return true;
}

bool KsIoScriptObjectProxy::readBinary(KsBinaryStream* obj) { return readBinary(obj, 0); }

int KsIoScriptObjectProxy::write(const QString& data) {
  if (!isTextOpen() || !m_file->isWritable()) return -1;
  // The return is the number of bytes the UTF-8 text took, measured by the file position after the
  // flush, not the number of characters in data.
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
  // from follows the stdio convention: 0 is the start, 1 the current position, 2 the end, and any
  // other value counts from the start; a target before the start is clamped to 0.
  constexpr int kFromCurrent = 1;
  constexpr int kFromEnd = 2;
  if (!m_file->isOpen()) return;
  qint64 target = pos;
  if (from == kFromCurrent) target += m_file->pos();
  if (from == kFromEnd) target += m_file->size();
  m_file->seek(qMax<qint64>(target, 0));
}

int KsIoScriptObjectProxy::size() {
  return static_cast<int>(m_file->isOpen() ? m_file->size() : QFileInfo(m_fileName).size());
}

void KsIoScriptObjectProxy::close() { m_file->close(); }

void KsIoScriptObjectProxy::flush() { m_file->flush(); }

QDateTime KsIoScriptObjectProxy::createdTime() {
  if (m_fileName.isEmpty()) return {};
  const QFileInfo info(m_fileName);
  const QDateTime born = info.birthTime();
  // Not every file system keeps a birth time.
  return born.isValid() ? born : info.metadataChangeTime();
}

QDateTime KsIoScriptObjectProxy::lastModified() {
  return m_fileName.isEmpty() ? QDateTime() : QFileInfo(m_fileName).lastModified();
}

QDateTime KsIoScriptObjectProxy::lastRead() {
  return m_fileName.isEmpty() ? QDateTime() : QFileInfo(m_fileName).lastRead();
}

QString KsIoScriptObjectProxy::fileName() { return m_fileName; }
