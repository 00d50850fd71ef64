/*
 * Tests VPCoder's URL, Base64, MD5 and triple-DES helpers against fixed expected texts. The
 * triple-DES output is checked by decrypting it with OpenSSL. A last test runs a separate probe
 * program to check that the crypto set-up still works in exit handlers.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <chrono>
#include <string>
#include <vector>

#include "testing/BuildPaths.h"
#include "testing/ChildProcess.h"
#include "testing/TempHome.h"
#include "vpcommon/VPCoder.h"

using vp::VPCoder;

namespace {

// 24 bytes, the three-key length that Des3Encode needs; a 16-byte key is refused in a test below.
const std::string kKey = "0123456789abcdefghijklmn";

const unsigned char* Bytes(const std::string& text) { return reinterpret_cast<const unsigned char*>(text.data()); }

// Sizes the buffer with Des3EncodedLength and cuts it to the length Des3Encode reports; a failure
// trips the expectation and yields an empty string.
std::string Encrypt(const std::string& plain) {
  std::vector<unsigned char> out(static_cast<std::size_t>(VPCoder::Des3EncodedLength(static_cast<int>(plain.size()))));
  const int length = VPCoder::Des3Encode(Bytes(plain), static_cast<int>(plain.size()), Bytes(kKey), 24, out.data(),
                                         static_cast<int>(out.size()));
  EXPECT_GT(length, 0);
  return std::string(reinterpret_cast<char*>(out.data()), static_cast<std::size_t>(std::max(length, 0)));
}

}  // namespace

TEST(VPCoder, UrlEncodeKeepsOnlyUnreservedCharacters) {
  struct Case {
    std::u16string input;
    std::string expected;
  };
  // Letters, digits and -_.~ stay as they are, and every other byte of the UTF-8 form becomes %XX
  // in upper-case hex, so the two-character CJK input gives six escapes.
  const Case cases[] = {
      {u"abcXYZ019-_.~", "abcXYZ019-_.~"},
      {u"a b&c=d+e/f?g", "a%20b%26c%3Dd%2Be%2Ff%3Fg"},
      {u"卸载", "%E5%8D%B8%E8%BD%BD"},
      {u"%", "%25"},
      {u"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(VPCoder::URLEncode(c.input), c.expected);
  // The 8-bit overload encodes the same way.
  EXPECT_EQ(VPCoder::URLEncode(std::string("ab+/=")), "ab%2B%2F%3D");
}

TEST(VPCoder, UrlDecodeUndoesEncodeAndKeepsBrokenEscapes) {
  EXPECT_EQ(VPCoder::URLDecode(VPCoder::URLEncode(u"键=值&x y")), "键=值&x y");
  // A + decodes to a space, and a cut-off escape at the end stays as written.
  EXPECT_EQ(VPCoder::URLDecode("a+b%2"), "a b%2");
  // An escape with non-hex digits is copied unchanged, and the %41 after it still decodes.
  EXPECT_EQ(VPCoder::URLDecode("%zz%41"), "%zzA");
}

TEST(VPCoder, Base64MatchesKnownTextsAndRoundTrips) {
  // Three input bytes make four characters; one or two bytes left over are padded with = up to
  // four.
  EXPECT_EQ(VPCoder::encode_to_base64(Bytes("Man"), 3), "TWFu");
  EXPECT_EQ(VPCoder::encode_to_base64(Bytes("Ma"), 2), "TWE=");
  EXPECT_EQ(VPCoder::encode_to_base64(Bytes("M"), 1), "TQ==");
  EXPECT_EQ(VPCoder::encode_to_base64(nullptr, 0), "");
  std::string bytes;
  // The round trip includes a zero byte and a byte above 0x7F, so the codec must carry both
  // through.
  for (const std::string& text : std::vector<std::string> {"", "M", "Ma", "Man", std::string("\0\xff\x10", 3)}) {
    ASSERT_TRUE(VPCoder::decode_from_base64(VPCoder::encode_to_base64(Bytes(text), text.size()), bytes));
    EXPECT_EQ(bytes, text);
  }
  // Decoding refuses a length that is not a multiple of four and a character outside the alphabet.
  EXPECT_FALSE(VPCoder::decode_from_base64("abc", bytes));
  EXPECT_FALSE(VPCoder::decode_from_base64("a*c=", bytes));
}

TEST(VPCoder, Md5IsLowerCaseHex) {
  // Digests come out as 32 lower-case hex digits.
  EXPECT_EQ(VPCoder::encode_to_md5(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(VPCoder::encode_to_md5("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(VPCoder, Des3IsCbcWithLeadingIvAndPkcs7Padding) {
  // PKCS#7 pads the 18 bytes to 24 with six bytes of value 6, and the 8-byte IV in front brings
  // the output to 32.
  const std::string plain = "act=%2Fclick&gam=1";  // 18 bytes: padded to 24
  const std::string cipher = Encrypt(plain);
  ASSERT_EQ(cipher.size(), 8u + 24u);
  // Decrypted the way the statistics server does it, with OpenSSL directly.
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  // The first 8 bytes of the output are the IV, which is why the start of the cipher text is
  // passed as OpenSSL's IV.
  ASSERT_EQ(EVP_DecryptInit_ex(context, EVP_des_ede3_cbc(), nullptr, Bytes(kKey), Bytes(cipher)), 1);
  std::vector<unsigned char> out(cipher.size());
  int written = 0;
  int finalWritten = 0;
  // Only the 24 bytes after the IV are cipher text; DecryptFinal checks the padding and strips it.
  ASSERT_EQ(EVP_DecryptUpdate(context, out.data(), &written, Bytes(cipher) + 8, 24), 1);
  ASSERT_EQ(EVP_DecryptFinal_ex(context, out.data() + written, &finalWritten), 1);
  EVP_CIPHER_CTX_free(context);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()), static_cast<std::size_t>(written + finalWritten)), plain);

  std::vector<unsigned char> back(cipher.size());
  // Des3Decode takes the whole output, IV included, and returns the unpadded length, 18.
  const int length = VPCoder::Des3Decode(Bytes(cipher), static_cast<int>(cipher.size()), Bytes(kKey), 24,
                                         back.data(), static_cast<int>(back.size()));
  ASSERT_EQ(length, static_cast<int>(plain.size()));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back.data()), plain.size()), plain);
  EXPECT_NE(Encrypt(plain), cipher);  // a fresh IV each time
}

TEST(VPCoder, Des3RefusesBadKeysAndShortOutputs) {
  unsigned char out[64];
  const std::string plain = "12345678";
  // A 16-byte key is refused, and so is a null key.
  EXPECT_EQ(VPCoder::Des3Encode(Bytes(plain), 8, Bytes(kKey), 16, out, sizeof out), -1);
  EXPECT_EQ(VPCoder::Des3Encode(Bytes(plain), 8, nullptr, 24, out, sizeof out), -1);
  // 8 plain bytes pad to 16, a full extra block, and the IV adds 8, so 16 bytes of room is too
  // little and 24 is exactly enough.
  EXPECT_EQ(VPCoder::Des3Encode(Bytes(plain), 8, Bytes(kKey), 24, out, 16), -1);  // needs 8 + 16
  EXPECT_EQ(VPCoder::Des3Encode(Bytes(plain), 8, Bytes(kKey), 24, out, 24), 24);
  // 12 bytes is not a whole number of 8-byte blocks.
  EXPECT_EQ(VPCoder::Des3Decode(out, 12, Bytes(kKey), 24, out, sizeof out), -1);  // not whole blocks
}

// In a fresh process (the probe): set up first, the crypto library's clean-up at exit waits for an
// exit handler registered after the set-up, though the coders are first used after that handler too.
TEST(VPCoder, SetUpCryptoOutlivesExitHandlersRegisteredAfterIt) {
  ks_testing::TempHome home;
  // The probe runs with the argument setup and must print the same digest of abc as the MD5 test,
  // once in main and once from its exit handler.
  ks_testing::ChildProcess probe((ks_testing::BinDir() / "vpcommon_crypto_exit_probe").string(), {"setup"});
  EXPECT_EQ(probe.readToEnd(std::chrono::seconds(60)),
            "in main [900150983cd24fb0d6963f7d28e17f72]\nat exit [900150983cd24fb0d6963f7d28e17f72]\n");
  // Exit code 0 shows that the process ended normally after the exit handler ran.
  EXPECT_EQ(probe.exitCode(std::chrono::seconds(60)), 0);
}
