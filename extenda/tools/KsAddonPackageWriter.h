#pragma once
// Writes signed add-on packages in the format the framework reads.

#include "ksutility/KsSevenZip.h"

#include <QByteArray>
#include <QString>

class KsAddonPackageWriter {
 public:
  // Every field of a package, so that a test can also write wrong ones.
  struct Fields {
    QString magic;
    qint32 version { 0 };
    QString signatureKind;
    QByteArray signature;
    QByteArray payload;  // as stored: scrambled
  };

  // The fields of a good package over the archive, signed with the private key (PEM); the
  // signature is empty when the key does not load.
  static Fields sign(const QByteArray& archive7z, const QByteArray& privateKeyPem);
  static QByteArray serialize(const Fields& fields);

  // A whole package file of the entries (names with '/'); empty on failure.
  static QByteArray write(const KsUtility::zip::MemoryEntries& entries, const QByteArray& privateKeyPem);
};
