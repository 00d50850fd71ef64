/*
 * Implements VARIANT clearing and conversion to VT_I4. IsKnownType restricts vt to scalar bases
 * plus BSTR, IDispatch, IUnknown and VARIANT, with only the VT_ARRAY and VT_BYREF flags.
 * VariantClear checks that first, frees the owned payload (an array, a string or an interface
 * reference), then resets the value through VariantInit. VariantChangeType follows by-reference
 * VARIANT chains and reads the value as a 64-bit integer with ReadAsLongLong. It then checks the
 * value against LONG, clears the target unless it is the source, and stores the result.
 */
#include "com/Variant.h"

#include <cmath>
#include <limits>

#include "com/ComErrors.h"
#include "com/Dispatch.h"

namespace {

bool IsKnownScalar(VARTYPE vt) {
  switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_R8:
    case VT_BOOL:
    case VT_ERROR: return true;
    default: return false;
  }
}

bool IsKnownType(VARTYPE vt) {
  const VARTYPE base = vt & VT_TYPEMASK;
  // Any bit outside the type mask, VT_ARRAY and VT_BYREF, such as 0x1000 or 0x8000, makes the type
  // unknown.
  if ((vt & ~(VT_TYPEMASK | VT_ARRAY | VT_BYREF)) != 0) return false;
  // Only the base is checked, so combinations such as VT_ARRAY|VT_I4 or VT_BYREF|VT_BSTR also
  // pass.
  return IsKnownScalar(base) || base == VT_BSTR || base == VT_DISPATCH || base == VT_UNKNOWN || base == VT_VARIANT;
}

}  // namespace

void VariantInit(VARIANT* value) {
  if (value == nullptr) return;
  value->vt = VT_EMPTY;
  value->wReserved1 = value->wReserved2 = value->wReserved3 = 0;
  // This clears the first eight bytes of the union, so any member of that width or less reads 0.
  value->llVal = 0;
}

HRESULT VariantClear(VARIANT* value) {
  if (value == nullptr) return E_INVALIDARG;
  if (!IsKnownType(value->vt)) return DISP_E_BADVARTYPE;
  // A by-reference value borrows its target: the target's owner frees it.
  if ((value->vt & VT_BYREF) == 0) {
    if ((value->vt & VT_ARRAY) != 0) {
      // If the destroy fails (a locked array), the clear stops with vt and parray kept, so the
      // caller can retry after unlocking.
      const HRESULT destroyed = SafeArrayDestroy(value->parray);
      if (FAILED(destroyed)) return destroyed;
    } else if (value->vt == VT_BSTR) {
      SysFreeString(value->bstrVal);
    } else if (value->vt == VT_UNKNOWN) {
      // A null interface pointer is accepted and simply skipped.
      if (value->punkVal != nullptr) value->punkVal->Release();
    } else if (value->vt == VT_DISPATCH) {
      if (value->pdispVal != nullptr) value->pdispVal->Release();
    }
  }
  // The reset happens only after the owned payload is gone, so a failed clear above leaves vt
  // intact.
  VariantInit(value);
  return S_OK;
}

namespace {

// The value a by-reference source points at, as a plain value; false for a null reference or a
// type that does not convert.
bool ReadAsLongLong(const VARIANT& source, LONGLONG* value, HRESULT* failure) {
  const VARTYPE vt = source.vt;
  const bool byRef = (vt & VT_BYREF) != 0;
  // A null reference returns false with failure left at the caller's DISP_E_TYPEMISMATCH.
  if (byRef && source.byref == nullptr) return false;
  switch (vt & ~VT_BYREF) {
    // A plain VT_EMPTY reads as 0, while a by-reference VT_EMPTY is refused as a mismatch.
    case VT_EMPTY: *value = 0; return !byRef;
    // cVal is a plain char, whose signedness varies by platform; casting to signed char makes 0xFF
    // read as -1.
    case VT_I1: *value = byRef ? *static_cast<const signed char*>(source.byref) : static_cast<signed char>(source.cVal); return true;
    case VT_UI1: *value = byRef ? *source.pbVal : source.bVal; return true;
    case VT_I2: *value = byRef ? *static_cast<const short*>(source.byref) : source.iVal; return true;
    case VT_UI2: *value = byRef ? *static_cast<const unsigned short*>(source.byref) : source.uiVal; return true;
    case VT_I4:
    case VT_INT: *value = byRef ? *source.plVal : source.lVal; return true;
    case VT_UI4:
    case VT_UINT: *value = byRef ? *static_cast<const ULONG*>(source.byref) : source.ulVal; return true;
    case VT_I8: *value = byRef ? *static_cast<const LONGLONG*>(source.byref) : source.llVal; return true;
    case VT_UI8: {
      const ULONGLONG unsignedValue = byRef ? *static_cast<const ULONGLONG*>(source.byref) : source.ullVal;
      // Values above the LONGLONG maximum overflow here. Smaller ones pass on to the caller's LONG
      // range check.
      if (unsignedValue > static_cast<ULONGLONG>(std::numeric_limits<LONGLONG>::max())) {
        *failure = DISP_E_OVERFLOW;
        return false;
      }
      *value = static_cast<LONGLONG>(unsignedValue);
      return true;
    }
    // VARIANT_TRUE reads as -1 and VARIANT_FALSE as 0.
    case VT_BOOL: *value = byRef ? *source.pboolVal : source.boolVal; return true;
    case VT_R4:
    case VT_R8: {
      const double real = (vt & ~VT_BYREF) == VT_R4 ? (byRef ? *static_cast<const float*>(source.byref) : source.fltVal)
                                                     : (byRef ? *static_cast<const double*>(source.byref) : source.dblVal);
      // Rounded half to even, as automation rounds; anything beyond the 64-bit range overflows.
      if (!(std::fabs(real) < 9.2e18)) {
        *failure = DISP_E_OVERFLOW;
        // NaN also lands here, because any comparison with NaN is false.
        return false;
      }
      *value = static_cast<LONGLONG>(std::nearbyint(real));
      return true;
    }
    // VT_NULL, VT_ERROR, VT_BSTR, interfaces and arrays all come here and end as a type mismatch.
    default: return false;
  }
}

}  // namespace

HRESULT VariantChangeType(VARIANTARG* target, const VARIANTARG* source, USHORT, VARTYPE type) {
  if (target == nullptr || source == nullptr) return E_INVALIDARG;
  if (type != VT_I4) return DISP_E_BADVARTYPE;
  // A by-reference VARIANT hands its own value on.
  for (int depth = 0; source->vt == (VT_VARIANT | VT_BYREF); ++depth) {
    // The depth limit of 16 ends a cycle of VARIANTs that refer to each other.
    if (source->pvarVal == nullptr || depth == 16) return DISP_E_TYPEMISMATCH;
    source = source->pvarVal;
  }
  LONGLONG value = 0;
  HRESULT failure = DISP_E_TYPEMISMATCH;
  if (!ReadAsLongLong(*source, &value, &failure)) return failure;
  // Example: a VT_I8 of 3000000000 exceeds the LONG maximum of 2147483647, so the result is
  // DISP_E_OVERFLOW and the target is untouched.
  if (value < std::numeric_limits<LONG>::min() || value > std::numeric_limits<LONG>::max()) return DISP_E_OVERFLOW;
  // A separate target is cleared first so whatever it owned is released, and a failed clear leaves
  // it unchanged. In place, the value has already been read and a convertible scalar owns nothing.
  if (target != source) {
    const HRESULT cleared = VariantClear(target);
    if (FAILED(cleared)) return cleared;
  }
  target->vt = VT_I4;
  target->lVal = static_cast<LONG>(value);
  return S_OK;
}
