#pragma once
// BSTR: a counted UTF-16 string whose length (in bytes) sits in the four bytes before its first
// character, followed by a terminating NUL. Embedded NULs are kept; a null BSTR reads as empty.

#include <string>

#include "base/WinTypes.h"
#include "com/Guid.h"

using BSTR = OLECHAR*;

// Null for null text or when memory runs out.
BSTR SysAllocString(const OLECHAR* text);
// `length` characters of `text` (may hold NULs); with null text the characters are zero.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
void SysFreeString(BSTR text);
// Characters and bytes, without the terminator; 0 for null.
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);

namespace winport {

// The whole text of a BSTR, embedded NULs included; empty for null.
std::u16string BstrText(BSTR text);
// A new BSTR holding the whole string; null only when memory runs out.
BSTR AllocBstr(const std::u16string& text);

}  // namespace winport
