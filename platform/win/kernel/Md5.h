#pragma once
// MD5 digests (RFC 1321), computed by OpenSSL; the system took them from the Windows crypto
// provider. Nothing here is meant for security: MD5 only names things.

#include <array>
#include <cstddef>
#include <cstdint>

namespace winport {

std::array<std::uint8_t, 16> Md5(const void* data, std::size_t length);

}  // namespace winport
