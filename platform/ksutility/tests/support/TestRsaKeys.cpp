#include "support/TestRsaKeys.h"

#include <openssl/bio.h>
#include <openssl/encoder.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>

#include "testing/BuildPaths.h"

namespace ks_test_keys {
namespace {

QByteArray bioText(BIO* bio) {
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio, &data);
  return QByteArray(data, static_cast<int>(length));
}

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

QByteArray privatePemOf(EVP_PKEY* key) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
  PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
  return bioText(bio.get());
}

// Null when the text holds no key (a key not made yet), leaving no error behind in OpenSSL's queue.
Key keyOfPem(const std::string& pem) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
  Key key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
  if (!key) ERR_clear_error();
  return key;
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Making a 2048-bit key takes a good part of a second, and most test processes need one: each key is
// made once per build, kept in the build folder (never in the repository), and read back by every
// later process. Of processes that make one at once, the first to link its file in wins and all
// read that one, so that every process of a run signs and checks with the same keys.
Key sharedKey(int index) {
  const std::filesystem::path folder = ks_testing::BuildDir() / "test-keys";
  const std::filesystem::path path = folder / ("rsa-" + std::to_string(index) + ".pem");
  if (Key key = keyOfPem(readFile(path))) return key;
  Key made(EVP_RSA_gen(2048), &EVP_PKEY_free);
  if (!made) throw std::runtime_error("RSA key generation failed");
  std::filesystem::create_directories(folder);
  std::string pending = (folder / "pending-XXXXXX").string();
  const int fd = mkstemp(pending.data());
  if (fd < 0) throw std::runtime_error("cannot write a test key into " + folder.string());
  const QByteArray pem = privatePemOf(made.get());
  const bool written = write(fd, pem.constData(), static_cast<size_t>(pem.size())) == pem.size();
  close(fd);
  if (written) link(pending.c_str(), path.c_str());  // fails when another process was first
  unlink(pending.c_str());
  if (Key key = keyOfPem(readFile(path))) return key;
  throw std::runtime_error("cannot read the test key " + path.string());
}

TestKeyPair keyPairOf(EVP_PKEY* key) {
  TestKeyPair pair;
  pair.privatePem = privatePemOf(key);
  std::unique_ptr<BIO, decltype(&BIO_free)> spkiBio(BIO_new(BIO_s_mem()), &BIO_free);
  PEM_write_bio_PUBKEY(spkiBio.get(), key);
  pair.publicSpkiPem = bioText(spkiBio.get());
  std::unique_ptr<OSSL_ENCODER_CTX, decltype(&OSSL_ENCODER_CTX_free)> encoder(
      OSSL_ENCODER_CTX_new_for_pkey(key, EVP_PKEY_PUBLIC_KEY, "PEM", "type-specific", nullptr),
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
  if (index < 0 || index > 2) throw std::out_of_range("there are three test keys");
  static std::mutex lock;
  static std::map<int, TestKeyPair> keys;
  std::lock_guard<std::mutex> hold(lock);
  auto found = keys.find(index);
  if (found == keys.end()) found = keys.emplace(index, keyPairOf(sharedKey(index).get())).first;
  return found->second;
}

}  // namespace ks_test_keys
