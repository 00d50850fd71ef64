/*
 * Keeps each BSTR in one malloc block: an eight-byte header whose last four bytes hold the byte
 * length, then the characters and a NUL. Every function finds the header by stepping back from the
 * pointer, so a BSTR must come from SysAllocStringLen to be freed or measured here.
 */
#include "com/Bstr.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// The length prefix is four bytes as on Windows; the block starts eight bytes earlier so that the
// characters keep the allocator's alignment.
constexpr std::size_t kHeaderSize = 8;

std::uint32_t* LengthField(BSTR text) {
  return reinterpret_cast<std::uint32_t*>(reinterpret_cast<char*>(text) - sizeof(std::uint32_t));
}

}  // namespace

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  const std::size_t bytes = static_cast<std::size_t>(length) * sizeof(OLECHAR);
  if (bytes > std::numeric_limits<std::uint32_t>::max()) return nullptr;
  // For length 3, bytes is 6 and the block is 8 + 6 + 2 = 16 bytes, with the length at offsets 4
  // to 7 and the terminator at 14.
  char* block = static_cast<char*>(std::malloc(kHeaderSize + bytes + sizeof(OLECHAR)));
  if (block == nullptr) return nullptr;
  BSTR result = reinterpret_cast<BSTR>(block + kHeaderSize);
  *LengthField(result) = static_cast<std::uint32_t>(bytes);
  if (text != nullptr) {
    std::memcpy(result, text, bytes);
  } else {
    std::memset(result, 0, bytes);
  }
  result[length] = 0;
  return result;
}

BSTR SysAllocString(const OLECHAR* text) {
  if (text == nullptr) return nullptr;
  // The length stops at the first NUL, so text with embedded NULs needs SysAllocStringLen.
  return SysAllocStringLen(text, static_cast<UINT>(std::char_traits<OLECHAR>::length(text)));
}

void SysFreeString(BSTR text) {
  if (text != nullptr) std::free(reinterpret_cast<char*>(text) - kHeaderSize);
}

UINT SysStringByteLen(BSTR text) { return text == nullptr ? 0 : *LengthField(text); }

UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(OLECHAR); }

namespace winport {

std::u16string BstrText(BSTR text) { return text == nullptr ? std::u16string() : std::u16string(text, SysStringLen(text)); }

BSTR AllocBstr(const std::u16string& text) {
  if (text.size() > std::numeric_limits<UINT>::max()) return nullptr;
  return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

}  // namespace winport
