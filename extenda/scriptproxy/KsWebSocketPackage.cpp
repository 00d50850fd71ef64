/*
 * Writes and reads the add-on message package described in the header, through KsBinaryStream.
 */
#include "scriptproxy/KsWebSocketPackage.h"

#include "uiforge/KsBinaryStream.h"

#include <QtEndian>

namespace {
constexpr quint32 kNullByteArray = 0xFFFFFFFFu;
constexpr int kHeaderBytes = 8;  // kind and data length
}  // namespace

QByteArray KsWebSocketPackage::write(const QByteArray& message) {
  QByteArray package;
  KsBinaryStream stream(&package);
  // The length field counts the message without its added zero byte. Example: "hi" gives kind 100,
  // a 3-byte array, then 2.
  stream << kAddonMessageKind << (message + '\0') << static_cast<qint32>(message.size());
  return package;
}

bool KsWebSocketPackage::read(const QByteArray& package, qint32* kind, QByteArray* data, QString* why) {
  data->clear();
  if (package.size() < kHeaderBytes) {
    *why = QStringLiteral("short package of %1 bytes").arg(package.size());
    return false;
  }
  // Bytes 4 to 7 hold the data length. The null marker is caught here, before the stream reads
  // anything.
  if (qFromBigEndian<quint32>(package.constData() + 4) == kNullByteArray) {
    *why = QStringLiteral("package without data");
    return false;
  }
  KsBinaryStream stream(package);
  qint32 messageLength = 0;
  stream >> *kind >> *data >> messageLength;
  // The status catches a data length that runs past the package. data is cleared so no partial
  // bytes are returned.
  if (stream.status() != KsBinaryStream::Ok) {
    *why = QStringLiteral("package of %1 bytes is cut short").arg(package.size());
    data->clear();
    return false;
  }
  return true;
}
