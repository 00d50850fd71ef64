#pragma once
// VARIANT, the tagged value of OLE automation. VariantClear frees what the value owns (a BSTR, an
// interface reference, an array) and never what a by-reference value points at.

#include "base/WinTypes.h"
#include "com/Bstr.h"
#include "com/SafeArray.h"

struct IUnknown;
struct IDispatch;

using VARIANT_BOOL = short;
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
  VT_TYPEMASK = 0x0FFF,
};

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONGLONG llVal;
    LONG lVal;
    BYTE bVal;
    short iVal;
    float fltVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    HRESULT scode;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SAFEARRAY* parray;
    char cVal;
    unsigned short uiVal;
    ULONG ulVal;
    ULONGLONG ullVal;
    INT intVal;
    UINT uintVal;
    BYTE* pbVal;
    LONG* plVal;
    VARIANT_BOOL* pboolVal;
    BSTR* pbstrVal;
    IUnknown** ppunkVal;
    IDispatch** ppdispVal;
    SAFEARRAY** pparray;
    VARIANT* pvarVal;
    void* byref;
  };
};
using VARIANTARG = VARIANT;

void VariantInit(VARIANT* value);
// Frees the owned value and leaves VT_EMPTY. E_INVALIDARG for null, DISP_E_BADVARTYPE for a type
// this layer does not know (the value is then left alone).
HRESULT VariantClear(VARIANT* value);
// Converts `source` (through by-reference values) to `type` into `target`, which may be `source`
// itself. Only VT_I4 is a target here: integers, booleans (-1 and 0), floating values rounded half
// to even, and VT_EMPTY (0) convert; out of range gives DISP_E_OVERFLOW, any other source
// DISP_E_TYPEMISMATCH, any other target DISP_E_BADVARTYPE. `flags` are not used.
HRESULT VariantChangeType(VARIANTARG* target, const VARIANTARG* source, USHORT flags, VARTYPE type);
