/*
 * Computes SHA-1 and MD5 with OpenSSL's one-shot digest, and signs or verifies RSA PKCS #1 v1.5
 * signatures over SHA-1. Keys come from PEM text through an OpenSSL decoder limited to RSA. Every
 * OpenSSL handle is held by a unique_ptr with a matching deleter, so each early return frees it.
 * Signing and verifying both hash the data with sha1 first. They then pass the 20-byte hash to
 * EVP_PKEY_sign or EVP_PKEY_verify, with padding and digest set on the context.
 */
#include "ksutility/KsCrypto.h"

#include <openssl/decoder.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <memory>

namespace KsUtility {
namespace crypto {
namespace {

// Deleters that let unique_ptr free OpenSSL objects on every return path.
struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct PkeyCtxFree {
  void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
struct DecoderFree {
  void operator()(OSSL_DECODER_CTX* ctx) const { OSSL_DECODER_CTX_free(ctx); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;

// Writes into a buffer of the largest digest size, then trims it to the length OpenSSL reports,
// for example 20 bytes for SHA-1 and 16 for MD5; empty when the digest fails.
QByteArray digest(const EVP_MD* type, const QByteArray& data) {
  QByteArray out(EVP_MAX_MD_SIZE, '\0');
  unsigned int length = 0;
  if (EVP_Digest(data.constData(), static_cast<size_t>(data.size()),
                 reinterpret_cast<unsigned char*>(out.data()), &length, type, nullptr) != 1) {
    return {};
  }
  out.resize(static_cast<int>(length));
  return out;
}

// Null when no decoder can be made for RSA PEM with this selection, or when the text does not
// decode; the decoder is freed on return while the decoded key passes to the PkeyPtr.
PkeyPtr decodeKey(const QByteArray& pem, int selection) {
  EVP_PKEY* key = nullptr;
  std::unique_ptr<OSSL_DECODER_CTX, DecoderFree> decoder(
      OSSL_DECODER_CTX_new_for_pkey(&key, "PEM", nullptr, "RSA", selection, nullptr, nullptr));
  if (!decoder) return nullptr;
  const auto* bytes = reinterpret_cast<const unsigned char*>(pem.constData());
  size_t length = static_cast<size_t>(pem.size());
  if (OSSL_DECODER_from_data(decoder.get(), &bytes, &length) != 1) {
    EVP_PKEY_free(key);
    return nullptr;
  }
  return PkeyPtr(key);
}

// Both settings must succeed: PKCS #1 v1.5 padding and SHA-1 as the signature digest, so that the
// hash passed in is taken as a SHA-1 value; these controls report success with a positive value.
bool setSha1Pkcs1(EVP_PKEY_CTX* ctx) {
  return EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) > 0 &&
         EVP_PKEY_CTX_set_signature_md(ctx, EVP_sha1()) > 0;
}

}  // namespace

QByteArray sha1(const QByteArray& data) { return digest(EVP_sha1(), data); }
QByteArray md5(const QByteArray& data) { return digest(EVP_md5(), data); }

VerifyResult rsaVerifySha1(const QByteArray& publicKeyPem, const QByteArray& data,
                           const QByteArray& signature) {
  // A public-key selection, which accepts both the PKCS #1 and the SubjectPublicKeyInfo form, as
  // the tests show.
  PkeyPtr key = decodeKey(publicKeyPem, OSSL_KEYMGMT_SELECT_PUBLIC_KEY);
  if (!key) return VerifyResult::BadKey;
  const QByteArray hash = sha1(data);
  PkeyCtxPtr ctx(EVP_PKEY_CTX_new(key.get(), nullptr));
  // A key that decodes but cannot be set up for verifying with these settings also counts as
  // BadKey.
  if (!ctx || EVP_PKEY_verify_init(ctx.get()) != 1 || !setSha1Pkcs1(ctx.get())) {
    return VerifyResult::BadKey;
  }
  const int verified = EVP_PKEY_verify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                                       static_cast<size_t>(signature.size()),
                                       reinterpret_cast<const unsigned char*>(hash.constData()),
                                       static_cast<size_t>(hash.size()));
  // Any result other than 1, errors included, becomes BadSignature; a signature cut to 100 bytes,
  // for example, ends here and not as BadKey.
  return verified == 1 ? VerifyResult::Verified : VerifyResult::BadSignature;
}

QByteArray rsaSignSha1(const QByteArray& privateKeyPem, const QByteArray& data) {
  // Needs a private key: a public-only PEM does not decode with this selection, so signing with it
  // returns empty.
  PkeyPtr key = decodeKey(privateKeyPem, OSSL_KEYMGMT_SELECT_KEYPAIR);
  if (!key) return {};
  const QByteArray hash = sha1(data);
  PkeyCtxPtr ctx(EVP_PKEY_CTX_new(key.get(), nullptr));
  size_t length = 0;
  // The first EVP_PKEY_sign call, with no output buffer, only reports the signature length, for
  // example 256 bytes for the 2048-bit test key.
  if (!ctx || EVP_PKEY_sign_init(ctx.get()) != 1 || !setSha1Pkcs1(ctx.get()) ||
      EVP_PKEY_sign(ctx.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(hash.constData()),
                    static_cast<size_t>(hash.size())) != 1) {
    return {};
  }
  QByteArray signature(static_cast<int>(length), '\0');
  if (EVP_PKEY_sign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                    reinterpret_cast<const unsigned char*>(hash.constData()),
                    static_cast<size_t>(hash.size())) != 1) {
    return {};
  }
  // The second call sets length to the bytes actually written, and the buffer is trimmed to match.
  signature.resize(static_cast<int>(length));
  return signature;
}

}  // namespace crypto
}  // namespace KsUtility
