#pragma once
// Big-endian byte stream over a byte array. Integers are big-endian; a string is its UTF-8 byte
// count (32-bit) and the bytes; a byte array is its length (32-bit, 0xFFFFFFFF for a null array)
// and the bytes. A read that runs past the end sets the status and yields empty values.
//
// Scripts use it too ("BinaryStream"): its invokable methods write at the end and read from the
// read position; reads past the end give 0 or "" and never throw.

#include <QByteArray>
#include <QObject>
#include <QString>

class KsBinaryStream : public QObject {
  Q_OBJECT

 public:
  enum Status { Ok, ReadPastEnd };

  explicit KsBinaryStream(QObject* parent = nullptr);                          // empty; reads what is written
  explicit KsBinaryStream(const QByteArray& data, QObject* parent = nullptr);  // reads data
  explicit KsBinaryStream(QByteArray* buffer, QObject* parent = nullptr);      // appends to *buffer

  KsBinaryStream& operator<<(qint32 value);
  KsBinaryStream& operator<<(quint32 value);
  KsBinaryStream& operator<<(const QString& value);
  KsBinaryStream& operator<<(const QByteArray& value);

  KsBinaryStream& operator>>(qint32& value);
  KsBinaryStream& operator>>(quint32& value);
  KsBinaryStream& operator>>(QString& value);
  KsBinaryStream& operator>>(QByteArray& value);

  Status status() const { return m_status; }
  // Where the next read starts: the bytes before it are read.
  int position() const { return m_position; }

  // Every byte of the stream (of the outside buffer when it writes there).
  QByteArray data() const;
  // Replaces the bytes; reading starts again at the beginning.
  void setData(const QByteArray& data);

  Q_INVOKABLE void writeInt32(qint32 value) { *this << value; }
  Q_INVOKABLE void writeUInt32(quint32 value) { *this << value; }
  Q_INVOKABLE void writeString(const QString& value) { *this << value; }
  Q_INVOKABLE void writeRaw(const QString& value);  // UTF-8 bytes without a count
  Q_INVOKABLE qint32 readInt32();
  Q_INVOKABLE quint32 readUInt32();
  Q_INVOKABLE QString readString();
  Q_INVOKABLE QString readRaw();  // the rest of the bytes, as UTF-8
  Q_INVOKABLE int size() const { return data().size(); }
  Q_INVOKABLE bool atEnd() const { return m_position >= m_data.size(); }

 private:
  bool take(int count, const char** bytes);
  void append(const char* bytes, int count);

  QByteArray m_data;
  QByteArray* m_out { nullptr };
  int m_position { 0 };
  Status m_status { Ok };
};
