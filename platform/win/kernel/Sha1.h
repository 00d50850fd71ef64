#pragma once
// SHA-1 digests, computed by OpenSSL. Used to name things that do not fit elsewhere, not for security.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace winport {

std::array<std::uint8_t, 20> Sha1(const void* data, std::size_t length);
// The digest as 40 lower-case hexadecimal digits.
std::string Sha1Hex(const void* data, std::size_t length);

}  // namespace winport
