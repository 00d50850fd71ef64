#pragma once
// How the service peer shows a received message on a line (big messages by their checksum).

#include <cstddef>
#include <string>

#include "support/PeerProtocol.h"

namespace linkcore_testing {

// Short printable text as it is, anything else as "sum=<checksum>".
inline std::string Describe(const char* data, std::size_t size) {
  bool printable = size <= 64;
  for (std::size_t i = 0; printable && i < size; ++i) printable = data[i] > ' ' && data[i] < 127;
  if (printable) return std::string(data, size);
  return "sum=" + std::to_string(Checksum(data, size));
}

}  // namespace linkcore_testing
