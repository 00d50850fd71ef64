#include "support/TestRsaKeys.h"

#include <openssl/bio.h>
#include <openssl/encoder.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <memory>
#include <stdexcept>

namespace ks_test_keys {
namespace {

QByteArray bioText(BIO* bio) {
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio, &data);
  return QByteArray(data, static_cast<int>(length));
}

TestKeyPair makeKeyPair() {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_RSA_gen(2048), &EVP_PKEY_free);
  if (!key) throw std::runtime_error("RSA key generation failed");
  TestKeyPair pair;
  std::unique_ptr<BIO, decltype(&BIO_free)> privateBio(BIO_new(BIO_s_mem()), &BIO_free);
  PEM_write_bio_PrivateKey(privateBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  pair.privatePem = bioText(privateBio.get());
  std::unique_ptr<BIO, decltype(&BIO_free)> spkiBio(BIO_new(BIO_s_mem()), &BIO_free);
  PEM_write_bio_PUBKEY(spkiBio.get(), key.get());
  pair.publicSpkiPem = bioText(spkiBio.get());
  std::unique_ptr<OSSL_ENCODER_CTX, decltype(&OSSL_ENCODER_CTX_free)> encoder(
      OSSL_ENCODER_CTX_new_for_pkey(key.get(), EVP_PKEY_PUBLIC_KEY, "PEM", "type-specific", nullptr),
      &OSSL_ENCODER_CTX_free);
  std::unique_ptr<BIO, decltype(&BIO_free)> pkcs1Bio(BIO_new(BIO_s_mem()), &BIO_free);
  if (!encoder || OSSL_ENCODER_to_bio(encoder.get(), pkcs1Bio.get()) != 1) {
    throw std::runtime_error("PKCS #1 encoding failed");
  }
  pair.publicPkcs1Pem = bioText(pkcs1Bio.get());
  return pair;
}

}  // namespace

const TestKeyPair& testKey(int index) {
  static const TestKeyPair keys[] = {makeKeyPair(), makeKeyPair(), makeKeyPair()};
  return keys[index];
}

}  // namespace ks_test_keys
