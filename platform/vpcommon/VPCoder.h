#pragma once
// Text and byte coders: URL encoding, UTF-8, base64, MD5 and Triple DES (through OpenSSL EVP).
//
// URLEncode keeps the unreserved characters A-Z a-z 0-9 - _ . ~ and writes every other byte of the
// UTF-8 text as %XX with upper-case hex, so an encoded key or value never contains "&", "=" or "+".
// Triple DES is DES-EDE3 in CBC mode with PKCS#7 padding and a random 8-byte IV that is written in
// front of the cipher text; the key is 24 bytes.

#include <cstddef>
#include <string>
#include <string_view>

namespace vp {

class VPCoder {
 public:
  static constexpr int kDes3KeyLength = 24;
  static constexpr int kDes3BlockLength = 8;

  // Sets up the crypto library behind the coders now, if it is not yet. Its clean-up at process
  // exit then runs after every exit handler registered after this call, a static object constructed
  // later among them, so that such an object's destructor (or a thread it joins) may still use the
  // coders. False when the library cannot be set up.
  static bool SetUpCrypto();

  static std::string URLEncode(std::u16string_view text);
  static std::string URLEncode(std::string_view text);
  // "%XX" becomes its byte and "+" a space; a broken escape is kept as it is.
  static std::string URLDecode(std::string_view text);

  static std::u16string Utf8ToWString(std::string_view text);
  static std::string WStringToUtf8(std::u16string_view text);

  static std::string encode_to_base64(const unsigned char* bytes, std::size_t length);
  // False for text that is not base64.
  static bool decode_from_base64(std::string_view text, std::string& bytes);

  // 32 lower-case hex digits of the MD5 digest of the bytes.
  static std::string encode_to_md5(std::string_view bytes);

  // Room the output of Des3Encode needs for an input of this length.
  static int Des3EncodedLength(int inputLength);
  // The output length, or -1 when the key is not 24 bytes long, the output is too small or the
  // cipher fails.
  static int Des3Encode(const unsigned char* input, int inputLength, const unsigned char* key, int keyLength,
                        unsigned char* output, int outputSize);
  static int Des3Decode(const unsigned char* input, int inputLength, const unsigned char* key, int keyLength,
                        unsigned char* output, int outputSize);
};

}  // namespace vp
