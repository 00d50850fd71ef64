#pragma once
// GUIDs and the interface and class ids made of them. CoCreateGuid makes a random (version 4) GUID
// from the kernel's random source; StringFromGUID2 writes the registry text form, upper-case
// hexadecimal in braces: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".

#include <cstring>

#include "base/WinTypes.h"

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};

using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

using OLECHAR = WCHAR;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;

inline bool IsEqualGUID(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }
inline bool operator!=(REFGUID a, REFGUID b) { return !IsEqualGUID(a, b); }

inline constexpr IID IID_NULL {0x00000000, 0x0000, 0x0000, {0, 0, 0, 0, 0, 0, 0, 0}};

// E_POINTER for a null argument, E_FAIL when the random source fails.
HRESULT CoCreateGuid(GUID* guid);
// The number of characters written, terminator included (39); 0 when `size` is too small.
int StringFromGUID2(const GUID& guid, LPOLESTR text, int size);
