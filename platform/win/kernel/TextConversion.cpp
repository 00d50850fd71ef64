/*
 * Converts between UTF-8 and UTF-16 by way of code points: DecodeUtf8 and AppendUtf8 handle one
 * code point each, and the two winport converters add or join surrogate pairs. The Win32 entry
 * points check their arguments, work out the source length, convert the whole text, and then let
 * CopyOut apply the buffer-size rules.
 */
#include "kernel/TextConversion.h"

#include <cstring>

#include "base/ErrorCodes.h"
#include "base/LastError.h"

namespace winport {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point from UTF-8, advancing `pos`. Overlong forms, surrogates, values above
// U+10FFFF and cut sequences decode as U+FFFD, consuming only the bytes that belong to them.
char32_t DecodeUtf8(std::string_view text, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos++]);
  if (lead < 0x80) return lead;
  int extra = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  // The lead byte fixes the count of continuation bytes and the smallest value that may use this
  // length. A stray continuation byte (0x80-0xBF) or a byte of 0xF8 and up takes the else branch
  // and consumes only itself.
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, value = lead & 0x07, minimum = 0x10000;
  } else {
    return kReplacement;
  }
  for (int i = 0; i < extra; ++i) {
    // Stopping without consuming the offending byte lets it start the next code point: "\xC3A"
    // decodes as U+FFFD and then 'A'.
    if (pos >= text.size()) return kReplacement;
    const auto next = static_cast<unsigned char>(text[pos]);
    if ((next & 0xC0) != 0x80) return kReplacement;
    value = (value << 6) | (next & 0x3F);
    ++pos;
  }
  // Overlong forms fail the minimum: C0 80 builds 0, below 0x80. ED A0 80 builds 0xD800, a
  // surrogate, and also gives U+FFFD.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return kReplacement;
  return value;
}

// The value must be at most 0x10FFFF; DecodeUtf8 and Utf16ToUtf8 only produce such values.
void AppendUtf8(std::string& out, char32_t value) {
  if (value < 0x80) {
    out += static_cast<char>(value);
  } else if (value < 0x800) {
    out += static_cast<char>(0xC0 | (value >> 6));
    out += static_cast<char>(0x80 | (value & 0x3F));
  } else if (value < 0x10000) {
    out += static_cast<char>(0xE0 | (value >> 12));
    out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (value & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (value >> 18));
    out += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (value & 0x3F));
  }
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // UTF-16 never needs more units than the UTF-8 text has bytes, so this reservation is enough.
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t value = DecodeUtf8(text, pos);
    if (value >= 0x10000) {
      // U+1F600 gives 0xF600 after the subtraction; 0xF600 >> 10 = 0x3D gives 0xD83D, and 0xF600 &
      // 0x3FF = 0x200 gives 0xDE00.
      out += static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(value);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t unit = text[i];
    // A high surrogate joins the unit after it only if that unit is a low surrogate: 0xD83D 0xDE00
    // gives back U+1F600.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      unit = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      unit = kReplacement;  // a lone surrogate
    }
    AppendUtf8(out, unit);
  }
  return out;
}

// text must not be null and must end in a zero unit.
std::size_t WideLength(const char16_t* text) {
  std::size_t length = 0;
  while (text[length] != 0) ++length;
  return length;
}

}  // namespace winport

namespace {

// Copies a converted text out under the Win32 size rules.
template <typename Unit>
int CopyOut(const std::basic_string<Unit>& converted, Unit* destination, int destinationSize) {
  // Counts units, which include the terminating zero when the caller passed -1. A size of 0 only
  // reports this count and writes nothing.
  const int needed = static_cast<int>(converted.size());
  if (destinationSize == 0) return needed;
  if (destinationSize < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(destination, converted.data(), converted.size() * sizeof(Unit));
  return needed;
}

// CP_ACP is treated as UTF-8, like CP_UTF8; every other code page is refused.
bool KnownCodePage(UINT codePage) { return codePage == CP_ACP || codePage == CP_UTF8; }

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD, LPCSTR source, int sourceLength, LPWSTR destination,
                        int destinationSize) {
  // A source length of 0 is refused, as is any negative length other than -1.
  if (!KnownCodePage(codePage) || source == nullptr || sourceLength == 0 || sourceLength < -1 ||
      destinationSize < 0 || (destinationSize > 0 && destination == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // -1 includes the terminating zero in both the input and the count.
  const std::size_t length = sourceLength == -1 ? std::strlen(source) + 1 : static_cast<std::size_t>(sourceLength);
  return CopyOut(winport::Utf8ToUtf16(std::string_view(source, length)), destination, destinationSize);
}

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR source, int sourceLength, LPSTR destination,
                        int destinationSize, LPCSTR, BOOL* usedDefaultChar) {
  if (!KnownCodePage(codePage) || source == nullptr || sourceLength == 0 || sourceLength < -1 ||
      destinationSize < 0 || (destinationSize > 0 && destination == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // This is always FALSE: invalid input becomes U+FFFD instead of the default character, which is
  // ignored.
  if (usedDefaultChar != nullptr) *usedDefaultChar = FALSE;
  // Example: u"hi" with -1 gives length 3, so "hi" and its zero convert and the call returns 3.
  const std::size_t length =
      sourceLength == -1 ? winport::WideLength(source) + 1 : static_cast<std::size_t>(sourceLength);
  return CopyOut(winport::Utf16ToUtf8(std::u16string_view(source, length)), destination, destinationSize);
}
