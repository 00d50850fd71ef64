#pragma once
// Thin helpers over OpenSSL: digests and RSA PKCS #1 v1.5 signatures over SHA-1.

#include <QByteArray>

namespace KsUtility {
namespace crypto {

enum class VerifyResult {
  Verified,
  BadSignature,
  BadKey,  // the PEM text holds no RSA public key
};

QByteArray sha1(const QByteArray& data);
QByteArray md5(const QByteArray& data);

// Public keys in PEM, either "RSA PUBLIC KEY" (PKCS #1) or "PUBLIC KEY" (SubjectPublicKeyInfo).
VerifyResult rsaVerifySha1(const QByteArray& publicKeyPem, const QByteArray& data,
                           const QByteArray& signature);

// Signs with an RSA private key in PEM; empty when the key does not load.
QByteArray rsaSignSha1(const QByteArray& privateKeyPem, const QByteArray& data);

}  // namespace crypto
}  // namespace KsUtility
