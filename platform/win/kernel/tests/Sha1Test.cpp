/*
 * Checks Sha1Hex against three known digests, given as lowercase hex strings.
 */
#include <gtest/gtest.h>

#include <string>

#include "kernel/Sha1.h"

namespace {

TEST(Sha1, MatchesTheFips180TestVectors) {
  // The 56-byte case cannot fit its padding and length in one 64-byte block, so it exercises the
  // second block.
  const std::pair<std::string, std::string> cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
  };
  for (const auto& [text, hex] : cases) EXPECT_EQ(winport::Sha1Hex(text.data(), text.size()), hex) << text;
}

}  // namespace
