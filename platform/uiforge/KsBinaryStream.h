#pragma once
// Big-endian byte stream over a byte array. Integers are big-endian; a string is its UTF-8 byte
// count (32-bit) and the bytes; a byte array is its length (32-bit, 0xFFFFFFFF for a null array)
// and the bytes. A read that runs past the end sets the status and yields empty values.

#include <QByteArray>
#include <QString>

class KsBinaryStream {
 public:
  enum Status { Ok, ReadPastEnd };

  explicit KsBinaryStream(const QByteArray& data);  // reads data
  explicit KsBinaryStream(QByteArray* buffer);      // appends to *buffer

  KsBinaryStream& operator<<(qint32 value);
  KsBinaryStream& operator<<(quint32 value);
  KsBinaryStream& operator<<(const QString& value);
  KsBinaryStream& operator<<(const QByteArray& value);

  KsBinaryStream& operator>>(qint32& value);
  KsBinaryStream& operator>>(quint32& value);
  KsBinaryStream& operator>>(QString& value);
  KsBinaryStream& operator>>(QByteArray& value);

  Status status() const { return m_status; }
  bool atEnd() const { return m_position >= m_data.size(); }

 private:
  bool take(int count, const char** bytes);

  QByteArray m_data;
  QByteArray* m_out { nullptr };
  int m_position { 0 };
  Status m_status { Ok };
};
