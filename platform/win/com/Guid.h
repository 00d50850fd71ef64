#pragma once
// GUIDs: CoCreateGuid makes a random (version 4) GUID from the kernel's random source;
// StringFromGUID2 writes the registry text form, upper-case hexadecimal in braces:
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".

#include "base/WinTypes.h"

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};

using LPOLESTR = WCHAR*;

// E_POINTER for a null argument, E_FAIL when the random source fails.
HRESULT CoCreateGuid(GUID* guid);
// The number of characters written, terminator included (39); 0 when `size` is too small.
int StringFromGUID2(const GUID& guid, LPOLESTR text, int size);
