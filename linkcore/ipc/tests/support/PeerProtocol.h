#pragma once
// What the test programs say to each other over a channel: message types and the payload checksum.

#include <cstddef>
#include <cstdint>

namespace linkcore_testing {

constexpr std::uint32_t kEchoType = 1;       // sent back as it came
constexpr std::uint32_t kChecksumType = 2;   // answered with the payload's size and checksum
constexpr std::uint32_t kSendBigType = 3;    // int32 size: answered with a kBigType message of that size
constexpr std::uint32_t kBigType = 4;        // data block of PatternByte(i)

inline char PatternByte(std::size_t index) { return static_cast<char>((index * 131 + 7) % 251); }

// FNV-1a over the bytes.
inline std::uint64_t Checksum(const char* data, std::size_t size) {
  std::uint64_t hash = 14695981039346656037ull;
  for (std::size_t i = 0; i < size; ++i) {
    hash ^= static_cast<unsigned char>(data[i]);
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace linkcore_testing
