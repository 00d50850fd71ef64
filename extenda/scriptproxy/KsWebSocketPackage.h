#pragma once
// The package an add-on's web socket exchanges with the host's connection component, written and
// read with the big-endian byte stream: the kind (32-bit, 100 for an add-on message), the data as
// a byte array (its 32-bit length, then the bytes; the writer adds one zero byte after the
// message, the reader keeps every byte), and the message length (32-bit).

#include <QByteArray>
#include <QString>

class KsWebSocketPackage {
 public:
  static constexpr qint32 kAddonMessageKind = 100;
  static constexpr quint32 kOutgoingPackageId = 525190;  // what the connection is told it sends
  static constexpr quint32 kIncomingPackageId = 525189;
  static constexpr quint32 kAddonMessageUri = 901;  // the only uri whose packages are read

  // The package of one add-on message.
  static QByteArray write(const QByteArray& message);

  // Reads a package. False, with the reason, for a package that is short, whose data length runs
  // past its bytes, or whose data is the null marker; nothing beyond the input is allocated.
  static bool read(const QByteArray& package, qint32* kind, QByteArray* data, QString* why);
};
