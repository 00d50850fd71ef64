/*
 * Implements a one-dimensional SAFEARRAY of fixed-size scalars on the C heap. SafeArrayCreate
 * takes the element width from ScalarSize, allocates a zeroed header and a zeroed data block, and
 * records the single bound. Put and Get map an index through ElementOffset and copy cbElements
 * bytes. AccessData and UnaccessData raise and lower cLocks, and SafeArrayDestroy refuses while
 * cLocks is nonzero, so each AccessData must be paired with an UnaccessData before the array can
 * be destroyed.
 */
#include "com/SafeArray.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "com/ComErrors.h"
#include "com/Variant.h"

namespace {

// FADF_FIXEDSIZE | FADF_HAVEVARTYPE: what Windows records for an array of scalars.
constexpr unsigned short kScalarFeatures = 0x0010 | 0x0080;

// Element width in bytes for the accepted scalar types. VT_BOOL is 2 because VARIANT_BOOL is a
// short. Any other type gives 0, which SafeArrayCreate turns into a null result.
ULONG ScalarSize(VARTYPE vt) {
  switch (vt) {
    case VT_I1:
    case VT_UI1: return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL: return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR: return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8: return 8;
    default: return 0;
  }
}

// The element's byte offset, or false when the index lies outside the bounds.
bool ElementOffset(const SAFEARRAY& array, LONG index, std::size_t* offset) {
  const SAFEARRAYBOUND& bound = array.rgsabound[0];
  // Widening to long long before subtracting keeps the difference exact at the LONG extremes. With
  // lLbound 1 and 3 elements: index 1 gives position 0 and index 3 gives 2; index 4 (position 3)
  // and index 0 (position -1) are refused.
  const long long position = static_cast<long long>(index) - bound.lLbound;
  if (position < 0 || position >= static_cast<long long>(bound.cElements)) return false;
  *offset = static_cast<std::size_t>(position) * array.cbElements;
  return true;
}

}  // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* bounds) {
  const ULONG size = ScalarSize(vt);
  // Only one dimension, a present bound and a known scalar type are accepted. Anything else
  // returns null before anything is allocated.
  if (cDims != 1 || bounds == nullptr || size == 0) return nullptr;
  // Example: 10 VT_I4 elements need 40 bytes.
  const std::size_t bytes = static_cast<std::size_t>(bounds->cElements) * size;
  // calloc zeroes the header, so cLocks starts at 0 and any field not set below reads 0.
  auto* array = static_cast<SAFEARRAY*>(std::calloc(1, sizeof(SAFEARRAY)));
  if (array == nullptr) return nullptr;
  // calloc(0) may give null; one spare byte keeps an empty array's data pointer valid.
  array->pvData = std::calloc(1, bytes + 1);
  // On failure the header is freed as well, so a null result leaks nothing.
  if (array->pvData == nullptr) {
    std::free(array);
    return nullptr;
  }
  array->cDims = 1;
  array->fFeatures = kScalarFeatures;
  array->cbElements = size;
  // rgsabound has room for exactly one bound, which matches cDims 1.
  array->rgsabound[0] = *bounds;
  return array;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements) {
  // Brace order follows the struct: the element count comes first, then the lower bound.
  SAFEARRAYBOUND bound {elements, lowerBound};
  return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
  if (array == nullptr) return S_OK;
  // The array is left whole, because a caller holding AccessData's pointer would otherwise read
  // freed memory.
  if (array->cLocks != 0) return DISP_E_ARRAYISLOCKED;
  std::free(array->pvData);
  std::free(array);
  return S_OK;
}

HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* indices, void* value) {
  if (array == nullptr || indices == nullptr || value == nullptr) return E_INVALIDARG;
  std::size_t offset = 0;
  if (!ElementOffset(*array, indices[0], &offset)) return DISP_E_BADINDEX;
  // The width comes from the array, not from the caller, so value must point at one element of the
  // array's own type.
  std::memcpy(static_cast<char*>(array->pvData) + offset, value, array->cbElements);
  return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* indices, void* value) {
  if (array == nullptr || indices == nullptr || value == nullptr) return E_INVALIDARG;
  std::size_t offset = 0;
  if (!ElementOffset(*array, indices[0], &offset)) return DISP_E_BADINDEX;
  std::memcpy(value, static_cast<const char*>(array->pvData) + offset, array->cbElements);
  return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
  if (array == nullptr || data == nullptr) return E_INVALIDARG;
  // Each successful AccessData adds one lock, which must be taken off by a matching UnaccessData.
  ++array->cLocks;
  *data = array->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) {
  if (array == nullptr) return E_INVALIDARG;
  // An unbalanced unlock is reported instead of wrapping the unsigned count below zero.
  if (array->cLocks == 0) return E_UNEXPECTED;
  --array->cLocks;
  return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dimension, LONG* bound) {
  if (array == nullptr || bound == nullptr) return E_INVALIDARG;
  if (dimension != 1) return DISP_E_BADINDEX;
  *bound = array->rgsabound[0].lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dimension, LONG* bound) {
  if (array == nullptr || bound == nullptr) return E_INVALIDARG;
  if (dimension != 1) return DISP_E_BADINDEX;
  const SAFEARRAYBOUND& range = array->rgsabound[0];
  *bound = static_cast<LONG>(static_cast<long long>(range.lLbound) + range.cElements - 1);
  return S_OK;
}
