// Prints how long the framework takes to verify and unpack a 1 MiB and a 20 MiB add-on package,
// next to a raw OpenSSL signature check plus libarchive unpacking of the same bytes, and the ratio.

#include "KsAddonPackageWriter.h"
#include "addonmanager/KsAddonPackage.h"
#include "addonmanager/KsAddonPackageFormat.h"
#include "support/TestRsaKeys.h"

#include <archive.h>
#include <archive_entry.h>
#include <openssl/decoder.h>
#include <openssl/evp.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Odd, so the median of the seven times is exactly the fourth smallest.
constexpr int kRepeats = 7;

// Half text-like (compresses), half noise (does not), in files of 256 KiB.
KsUtility::zip::MemoryEntries contentOf(int totalBytes) {
  // Fixed seed, so the noise files, and with them the package bytes, are the same on every run.
  std::mt19937 random(42);
  KsUtility::zip::MemoryEntries entries;
  entries << qMakePair(QStringLiteral("toc"), QByteArray("<xmltoc><toc><version>1</version></toc></xmltoc>"));
  constexpr int kFileSize = 256 * 1024;
  // Whole 256 KiB files are added until made reaches totalBytes: 1 MiB gives four files, 20 MiB
  // gives eighty; even indexes are text, odd ones noise.
  for (int made = 0, index = 0; made < totalBytes; made += kFileSize, ++index) {
    QByteArray bytes(kFileSize, '\0');
    for (int i = 0; i < kFileSize; ++i) {
      // The literal is 30 characters long, so i % 30 repeats it across the file.
      bytes[i] = index % 2 == 0 ? static_cast<char>("function main() { return 1; }\n"[i % 30])
                                : static_cast<char>(random() & 0xFF);
    }
    entries << qMakePair(QStringLiteral("res/file%1.bin").arg(index), bytes);
  }
  return entries;
}

template <class Work>
double medianMs(Work work) {
  std::vector<double> times;
  for (int i = 0; i < kRepeats; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

EVP_PKEY* loadPublicKey(const QByteArray& pem) {
  // The key stays nullptr if decoding fails; the caller owns the result and frees it with
  // EVP_PKEY_free.
  EVP_PKEY* key = nullptr;
  OSSL_DECODER_CTX* decoder =
      OSSL_DECODER_CTX_new_for_pkey(&key, "PEM", nullptr, "RSA", OSSL_KEYMGMT_SELECT_PUBLIC_KEY, nullptr, nullptr);
  const auto* bytes = reinterpret_cast<const unsigned char*>(pem.constData());
  size_t length = static_cast<size_t>(pem.size());
  OSSL_DECODER_from_data(decoder, &bytes, &length);
  OSSL_DECODER_CTX_free(decoder);
  return key;
}

// The least work the job needs: one signature check, the descrambling, and reading every entry.
size_t rawVerifyAndUnpack(EVP_PKEY* key, const KsAddonPackageWriter::Fields& fields) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  // The signature is checked over the whole payload with a SHA-1 digest.
  EVP_DigestVerifyInit(ctx, nullptr, EVP_sha1(), nullptr, key);
  const int verified = EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(fields.signature.constData()),
                                        static_cast<size_t>(fields.signature.size()),
                                        reinterpret_cast<const unsigned char*>(fields.payload.constData()),
                                        static_cast<size_t>(fields.payload.size()));
  EVP_MD_CTX_free(ctx);
  // A result of 0 bytes stands for failure; run then prints FAILED, because it needs rawBytes
  // above zero.
  if (verified != 1) return 0;
  std::string archiveBytes(fields.payload.constData(), static_cast<size_t>(fields.payload.size()));
  // Each byte is XORed with the scramble byte to restore the 7z archive before libarchive reads
  // it.
  for (char& byte : archiveBytes) byte = static_cast<char>(byte ^ KsAddonPackageFormat::kScrambleByte);
  archive* a = archive_read_new();
  archive_read_support_format_7zip(a);
  archive_read_open_memory(a, archiveBytes.data(), archiveBytes.size());
  archive_entry* entry = nullptr;
  size_t total = 0;
  std::vector<std::string> files;
  while (archive_read_next_header(a, &entry) == ARCHIVE_OK) {
    std::string body;
    // archive_entry_size can be negative when the size is unknown, so it is clamped to 0 before
    // reserving.
    body.reserve(static_cast<size_t>(std::max<la_int64_t>(0, archive_entry_size(entry))));
    char block[64 * 1024];
    // Reads in 64 KiB blocks until archive_read_data returns 0 at the end of the entry or a
    // negative value on error.
    for (la_ssize_t n; (n = archive_read_data(a, block, sizeof block)) > 0;) body.append(block, static_cast<size_t>(n));
    total += body.size();
    // Every body is kept until the function returns, so the raw side also pays for holding all
    // entries in memory.
    files.push_back(std::move(body));
  }
  archive_read_free(a);
  return total;
}

void run(const char* label, int size) {
  const ks_test_keys::TestKeyPair& keys = ks_test_keys::testKey(0);
  QByteArray archive;
  // The content is compressed to 7z in memory, signed, then serialized; the framework reads the
  // serialized file, while the raw side gets the signed fields directly and does no parsing.
  KsUtility::zip::Zip7zToMemory(contentOf(size), archive);
  const KsAddonPackageWriter::Fields fields = KsAddonPackageWriter::sign(archive, keys.privatePem);
  const QByteArray file = KsAddonPackageWriter::serialize(fields);
  const QList<QByteArray> publicKeys {keys.publicPkcs1Pem};

  bool ok = true;
  const double framework = medianMs([&] {
    KsUtility::zip::MemoryEntries entries;
    // ok stays false once any repeat fails or yields no entries.
    ok = ok && KsAddonPackage::read(file, publicKeys, entries) && !entries.isEmpty();
  });
  // The public key is decoded outside the timed lambda, so key parsing is not part of the raw
  // time.
  EVP_PKEY* key = loadPublicKey(keys.publicPkcs1Pem);
  size_t rawBytes = 0;
  const double raw = medianMs([&] { rawBytes = rawVerifyAndUnpack(key, fields); });
  EVP_PKEY_free(key);
  std::printf("%-7s package (%d bytes on disk, %zu bytes unpacked): framework verify+unpack %.2f ms, "
              "raw OpenSSL+libarchive %.2f ms, ratio %.2f%s\n",
              label, file.size(), rawBytes, framework, raw, framework / raw, ok && rawBytes > 0 ? "" : "  (FAILED)");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::printf("median of %d runs each\n", kRepeats);
  run("1 MiB", 1 << 20);
  // 20 << 20 is 20971520 bytes, which makes eighty 256 KiB files.
  run("20 MiB", 20 << 20);
  return 0;
}
