#pragma once
// The signed add-on package, shared by the reader and by our package writer. Fields, in order,
// written with KsBinaryStream: magic, format version, signature kind, RSA signature (PKCS #1 v1.5
// over the SHA-1 of the stored payload), payload (a 7z archive, every byte XOR-ed with the scramble
// byte). The scramble byte is a format constant, not a secret.

#include <QByteArray>
#include <QtGlobal>

namespace KsAddonPackageFormat {

constexpr char kMagic[] = "VESS";
constexpr qint32 kVersion = 1;
constexpr char kSignatureKind[] = "ssh-rsa";
constexpr char kScrambleByte = static_cast<char>(0xA7);

// Scrambling and descrambling are the same operation.
inline QByteArray scramble(QByteArray bytes) {
  for (char& byte : bytes) byte = static_cast<char>(byte ^ kScrambleByte);
  return bytes;
}

}  // namespace KsAddonPackageFormat
