/*
 * Implements VPCoder. URL encoding and decoding are done by hand, UTF conversion goes through
 * winport, and base64, MD5 and Triple DES go through OpenSSL EVP. The base64 decoder trims the
 * zero bytes that EVP counts for padding. Triple DES output is the random 8-byte IV followed by
 * the cipher text, and decoding reads its IV from that prefix. Each cipher call owns a fresh
 * context that the unique_ptr frees on every return path.
 */
#include "vpcommon/VPCoder.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstring>
#include <memory>

#include "kernel/TextConversion.h"

namespace vp {

namespace {

// These are the RFC 3986 unreserved characters; every other byte gets escaped.
bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '~';
}

// Returns -1 for a character that is not a hex digit, which URLDecode uses to spot a broken
// escape.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

struct CipherContextDeleter {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

}  // namespace

bool VPCoder::SetUpCrypto() {
  // OpenSSL registers its clean-up with atexit when it first sets up.
  return OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr) == 1;
}

std::string VPCoder::URLEncode(std::u16string_view text) { return URLEncode(winport::Utf16ToUtf8(text)); }

std::string VPCoder::URLEncode(std::string_view text) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string encoded;
  // In the worst case every byte becomes three characters.
  encoded.reserve(text.size() * 3);
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (Unreserved(byte)) {
      encoded += c;
    } else {
      encoded += '%';
      // High nibble first, then low: a space (0x20) becomes "%20", and byte 0xC3 becomes "%C3".
      encoded += kDigits[byte >> 4];
      encoded += kDigits[byte & 0xF];
    }
  }
  return encoded;
}

std::string VPCoder::URLDecode(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      decoded += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      // "%41" gives 4 * 16 + 1 = 65, which is 'A'.
      decoded += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      // Together with the loop's ++i, this skips the two hex digits.
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

std::u16string VPCoder::Utf8ToWString(std::string_view text) { return winport::Utf8ToUtf16(text); }

std::string VPCoder::WStringToUtf8(std::u16string_view text) { return winport::Utf16ToUtf8(text); }

std::string VPCoder::encode_to_base64(const unsigned char* bytes, std::size_t length) {
  if (length == 0) return {};
  // Four characters per three bytes, rounded up, plus one for the NUL that EVP_EncodeBlock writes;
  // 5 bytes need 4 * 2 + 1 = 9.
  std::string text(4 * ((length + 2) / 3) + 1, '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes, static_cast<int>(length));
  // Resizing to the reported count drops the NUL.
  text.resize(written < 0 ? 0 : static_cast<std::size_t>(written));
  return text;
}

bool VPCoder::decode_from_base64(std::string_view text, std::string& bytes) {
  bytes.clear();
  if (text.empty()) return true;
  // Only padded base64, whose length is a multiple of 4, is accepted.
  if (text.size() % 4 != 0) return false;
  // Each 4 characters decode to at most 3 bytes.
  std::string decoded(text.size() / 4 * 3, '\0');
  const int written = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(decoded.data()),
                                      reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (written < 0) return false;
  // EVP_DecodeBlock counts the padding as zero bytes.
  std::size_t padding = 0;
  if (text.back() == '=') ++padding;
  if (text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
  // "QQ==" decodes to 3 bytes with two '=', which leaves the single byte 'A'.
  decoded.resize(static_cast<std::size_t>(written) - padding);
  bytes = std::move(decoded);
  return true;
}

std::string VPCoder::encode_to_md5(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // A digest failure gives an empty string.
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1) return {};
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  // MD5 gives 16 bytes, which become 32 hex digits.
  for (unsigned int i = 0; i < length; ++i) {
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 0xF];
  }
  return hex;
}

int VPCoder::Des3EncodedLength(int inputLength) {
  // One IV block plus the PKCS#7-padded body, whose padding always adds 1 to 8 bytes: 5 input
  // bytes need 8 + 8 = 16, and 16 bytes need 8 + 24 = 32.
  return kDes3BlockLength + (inputLength / kDes3BlockLength + 1) * kDes3BlockLength;
}

int VPCoder::Des3Encode(const unsigned char* input, int inputLength, const unsigned char* key, int keyLength,
                        unsigned char* output, int outputSize) {
  if (key == nullptr || keyLength != kDes3KeyLength || inputLength < 0 || (input == nullptr && inputLength != 0) ||
      output == nullptr || outputSize < Des3EncodedLength(inputLength)) {
    return -1;
  }
  CipherContext context(EVP_CIPHER_CTX_new());
  // The IV is written into the first block of the output, where Des3Decode reads it back.
  unsigned char* iv = output;
  if (!context || RAND_bytes(iv, kDes3BlockLength) != 1 ||
      EVP_EncryptInit_ex(context.get(), EVP_des_ede3_cbc(), nullptr, key, iv) != 1) {
    return -1;
  }
  int written = 0;
  int finalWritten = 0;
  unsigned char* body = output + kDes3BlockLength;
  if (EVP_EncryptUpdate(context.get(), body, &written, input, inputLength) != 1 ||
      EVP_EncryptFinal_ex(context.get(), body + written, &finalWritten) != 1) {
    return -1;
  }
  // For 5 input bytes, update writes 0 and final writes 8, so the result is 8 + 0 + 8 = 16.
  return kDes3BlockLength + written + finalWritten;
}

int VPCoder::Des3Decode(const unsigned char* input, int inputLength, const unsigned char* key, int keyLength,
                        unsigned char* output, int outputSize) {
  if (key == nullptr || keyLength != kDes3KeyLength || input == nullptr || output == nullptr ||
      inputLength < 2 * kDes3BlockLength || inputLength % kDes3BlockLength != 0 ||
      outputSize < inputLength - kDes3BlockLength) {
    return -1;
  }
  CipherContext context(EVP_CIPHER_CTX_new());
  // The first block of the input is the IV.
  if (!context || EVP_DecryptInit_ex(context.get(), EVP_des_ede3_cbc(), nullptr, key, input) != 1) return -1;
  int written = 0;
  int finalWritten = 0;
  if (EVP_DecryptUpdate(context.get(), output, &written, input + kDes3BlockLength, inputLength - kDes3BlockLength) != 1 ||
      EVP_DecryptFinal_ex(context.get(), output + written, &finalWritten) != 1) {
    return -1;
  }
  // The padding has been stripped, so this is the length of the plain text.
  return written + finalWritten;
}

}  // namespace vp
