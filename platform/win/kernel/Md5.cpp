/*
 * Computes an MD5 digest with a single OpenSSL EVP_Digest call into a zeroed 16-byte array.
 */
#include "kernel/Md5.h"

#include <openssl/evp.h>

namespace winport {

std::array<std::uint8_t, 16> Md5(const void* data, std::size_t length) {
  std::array<std::uint8_t, 16> digest{};
  unsigned int size = 0;
  EVP_Digest(data, length, digest.data(), &size, EVP_md5(), nullptr);
  return digest;
}

}  // namespace winport
