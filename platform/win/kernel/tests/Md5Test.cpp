/*
 * Checks the Md5 digest against known digests of the empty text, short texts and an 80-digit text.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "kernel/Md5.h"

namespace {

std::string Hex(const std::string& text) {
  const auto digest = winport::Md5(text.data(), text.size());
  std::string hex;
  char pair[3];
  for (auto byte : digest) {
    // "%02x" pads to two digits, so 0x0d prints as "0d".
    std::snprintf(pair, sizeof pair, "%02x", byte);
    hex += pair;
  }
  return hex;
}

TEST(Md5, MatchesTheRfc1321TestSuite) {
  EXPECT_EQ(Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Hex("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
  EXPECT_EQ(Hex("12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
            "57edf4a22be3c955ac49da2e2107b67a");
}

}  // namespace
