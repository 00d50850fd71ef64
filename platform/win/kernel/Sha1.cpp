/*
 * Computes SHA-1 digests with OpenSSL's one-shot EVP_Digest and formats them as lower-case
 * hexadecimal.
 */
#include "kernel/Sha1.h"

#include <openssl/evp.h>

namespace winport {

std::array<std::uint8_t, 20> Sha1(const void* data, std::size_t length) {
  std::array<std::uint8_t, 20> digest{};
  unsigned int size = 0;
  EVP_Digest(data, length, digest.data(), &size, EVP_sha1(), nullptr);
  return digest;
}

std::string Sha1Hex(const void* data, std::size_t length) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const std::uint8_t byte : Sha1(data, length)) {
    // Each byte gives two digits, high nibble first: 0x3c becomes "3c".
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

}  // namespace winport
