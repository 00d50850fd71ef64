#pragma once
// Text conversion between UTF-16 and 8-bit text. The "local 8-bit code page" of the system is
// UTF-8 here: CP_ACP and CP_UTF8 behave alike. Invalid input becomes U+FFFD.

#include <string>
#include <string_view>

#include "base/WinTypes.h"

constexpr UINT CP_ACP = 0;
constexpr UINT CP_UTF8 = 65001;

// Win32 contract: a source length of -1 converts up to and including the terminating zero;
// a destination size of 0 returns the size needed; too small a destination returns 0 with
// ERROR_INSUFFICIENT_BUFFER. Flags are accepted and ignored.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceLength, LPWSTR destination,
                        int destinationSize);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source, int sourceLength, LPSTR destination,
                        int destinationSize, LPCSTR defaultChar, BOOL* usedDefaultChar);

namespace winport {

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// Length of a zero-terminated UTF-16 text.
std::size_t WideLength(const char16_t* text);

}  // namespace winport
