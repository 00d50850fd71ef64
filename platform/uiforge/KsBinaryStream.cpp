/*
 * Serializes 32-bit integers, UTF-8 strings and byte arrays, each length-prefixed in big-endian
 * order. Writes append either to an outside QByteArray given at construction or to the stream's
 * own m_data; reads only ever take from m_data at m_position, so a stream built on an outside
 * buffer has nothing to read. A read failure is sticky: once the status is ReadPastEnd, every
 * later read gives zero or empty until setData resets it.
 */
#include "uiforge/KsBinaryStream.h"

#include <QtEndian>

#include <climits>

namespace {
// Written as the length of a null QByteArray, so a null array and an empty one (length 0) read
// back differently.
constexpr quint32 kNullByteArray = 0xFFFFFFFFu;
}

KsBinaryStream::KsBinaryStream(QObject* parent) : QObject(parent) {}

KsBinaryStream::KsBinaryStream(const QByteArray& data, QObject* parent) : QObject(parent), m_data(data) {}

KsBinaryStream::KsBinaryStream(QByteArray* buffer, QObject* parent) : QObject(parent), m_out(buffer) {}

QByteArray KsBinaryStream::data() const { return m_out ? *m_out : m_data; }

// Resetting position and status lets a stream that failed be reused on new bytes.
void KsBinaryStream::setData(const QByteArray& data) {
  if (m_out) {
    *m_out = data;
  } else {
    m_data = data;
  }
  m_position = 0;
  m_status = Ok;
}

void KsBinaryStream::append(const char* bytes, int count) {
  if (m_out) {
    m_out->append(bytes, count);
  } else {
    m_data.append(bytes, count);
  }
}

KsBinaryStream& KsBinaryStream::operator<<(qint32 value) { return *this << static_cast<quint32>(value); }

KsBinaryStream& KsBinaryStream::operator<<(quint32 value) {
  char bytes[4];
  qToBigEndian(value, bytes);
  append(bytes, 4);
  return *this;
}

// The prefix counts UTF-8 bytes, not characters: "é" is written as 00 00 00 02 followed by two
// bytes.
KsBinaryStream& KsBinaryStream::operator<<(const QString& value) {
  const QByteArray utf8 = value.toUtf8();
  *this << static_cast<quint32>(utf8.size());
  append(utf8.constData(), utf8.size());
  return *this;
}

KsBinaryStream& KsBinaryStream::operator<<(const QByteArray& value) {
  if (value.isNull()) return *this << kNullByteArray;
  *this << static_cast<quint32>(value.size());
  append(value.constData(), value.size());
  return *this;
}

bool KsBinaryStream::take(int count, const char** bytes) {
  // Compared against the bytes left rather than by adding to m_position, so a huge count cannot
  // overflow. With 6 bytes and position 4, take(4) finds 4 > 2 and fails.
  if (m_status != Ok || count < 0 || count > m_data.size() - m_position) {
    m_status = ReadPastEnd;
    return false;
  }
  *bytes = m_data.constData() + m_position;
  m_position += count;
  return true;
}

KsBinaryStream& KsBinaryStream::operator>>(qint32& value) {
  quint32 raw = 0;
  *this >> raw;
  value = static_cast<qint32>(raw);
  return *this;
}

KsBinaryStream& KsBinaryStream::operator>>(quint32& value) {
  const char* bytes = nullptr;
  // A failed read yields 0 and leaves the position where it was.
  value = take(4, &bytes) ? qFromBigEndian<quint32>(bytes) : 0;
  return *this;
}

KsBinaryStream& KsBinaryStream::operator>>(QString& value) {
  value.clear();
  quint32 length = 0;
  *this >> length;
  const char* bytes = nullptr;
  // A length beyond INT_MAX cannot be an int count, so it is treated like a read past the end.
  if (length > static_cast<quint32>(INT_MAX) || !take(static_cast<int>(length), &bytes)) {
    m_status = ReadPastEnd;
    return *this;
  }
  value = QString::fromUtf8(bytes, static_cast<int>(length));
  return *this;
}

KsBinaryStream& KsBinaryStream::operator>>(QByteArray& value) {
  value = QByteArray();
  quint32 length = 0;
  *this >> length;
  // The null marker gives back a null array and consumes nothing more; a failed length read leaves
  // the array null as well.
  if (m_status != Ok || length == kNullByteArray) return *this;
  const char* bytes = nullptr;
  if (length > static_cast<quint32>(INT_MAX) || !take(static_cast<int>(length), &bytes)) {
    m_status = ReadPastEnd;
    return *this;
  }
  value = QByteArray(bytes, static_cast<int>(length));
  return *this;
}

// No length prefix, so only readRaw at the very end can read this back.
void KsBinaryStream::writeRaw(const QString& value) {
  const QByteArray utf8 = value.toUtf8();
  append(utf8.constData(), utf8.size());
}

qint32 KsBinaryStream::readInt32() {
  qint32 value = 0;
  *this >> value;
  return value;
}

quint32 KsBinaryStream::readUInt32() {
  quint32 value = 0;
  *this >> value;
  return value;
}

QString KsBinaryStream::readString() {
  QString value;
  *this >> value;
  return value;
}

// Takes every byte that is left; at the end this is zero bytes and an empty string, unless an
// earlier read already failed.
QString KsBinaryStream::readRaw() {
  const char* bytes = nullptr;
  const int rest = m_data.size() - m_position;
  if (!take(rest, &bytes)) return {};
  return QString::fromUtf8(bytes, rest);
}
