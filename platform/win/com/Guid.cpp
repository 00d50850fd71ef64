/*
 * Makes random GUIDs and formats them. FillRandom fills the struct from getrandom, and
 * CoCreateGuid then stamps the version and variant bits. StringFromGUID2 writes each field through
 * PutHex.
 */
#include "com/Guid.h"

#include <sys/random.h>

#include <cerrno>

#include "base/ErrorCodes.h"

namespace {

constexpr int kGuidTextSize = 39;  // 38 characters and the terminator

bool FillRandom(void* buffer, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  // getrandom may return fewer bytes than asked or be interrupted, so it is called until the
  // buffer is full.
  while (size > 0) {
    const ssize_t got = getrandom(bytes, size, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

void PutHex(WCHAR*& out, unsigned long value, int digits) {
  static const char kDigits[] = "0123456789ABCDEF";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) *out++ = static_cast<WCHAR>(kDigits[(value >> shift) & 0xF]);
}

}  // namespace

HRESULT CoCreateGuid(GUID* guid) {
  if (guid == nullptr) return E_POINTER;
  GUID made{};
  if (!FillRandom(&made, sizeof made)) return E_FAIL;
  // For Data3 0xABCD this gives 0x4BCD; a Data4[0] of 0xFF becomes 0xBF.
  made.Data3 = static_cast<WORD>((made.Data3 & 0x0FFF) | 0x4000);  // version 4: random
  made.Data4[0] = static_cast<BYTE>((made.Data4[0] & 0x3F) | 0x80);  // RFC 4122 variant
  *guid = made;
  return S_OK;
}

int StringFromGUID2(const GUID& guid, LPOLESTR text, int size) {
  // Nothing is written when the buffer is too small: braces, 32 digits and four dashes make 38
  // characters.
  if (text == nullptr || size < kGuidTextSize) return 0;
  WCHAR* out = text;
  *out++ = u'{';
  PutHex(out, guid.Data1, 8);
  *out++ = u'-';
  PutHex(out, guid.Data2, 4);
  *out++ = u'-';
  PutHex(out, guid.Data3, 4);
  *out++ = u'-';
  PutHex(out, guid.Data4[0], 2);
  PutHex(out, guid.Data4[1], 2);
  *out++ = u'-';
  for (int i = 2; i < 8; ++i) PutHex(out, guid.Data4[i], 2);
  *out++ = u'}';
  *out = 0;
  return kGuidTextSize;
}
