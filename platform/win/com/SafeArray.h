#pragma once
// SAFEARRAY, one-dimensional, of fixed-size scalar elements (bytes, integers, reals, booleans):
// what the system hands around as post data. Element storage is owned by the array; a locked array
// (between AccessData and UnaccessData) cannot be destroyed.

#include "base/WinTypes.h"

using VARTYPE = unsigned short;

struct SAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
};

struct SAFEARRAY {
  unsigned short cDims;
  unsigned short fFeatures;
  ULONG cbElements;
  ULONG cLocks;
  void* pvData;
  SAFEARRAYBOUND rgsabound[1];
};

// Null for more than one dimension, an element type outside the scalars, or no memory.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* bounds);
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements);
// S_OK (also for null); DISP_E_ARRAYISLOCKED while locked.
HRESULT SafeArrayDestroy(SAFEARRAY* array);
// DISP_E_BADINDEX outside the bounds; E_INVALIDARG for null arguments.
HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* indices, void* value);
HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* indices, void* value);
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
// Dimension 1 only; DISP_E_BADINDEX for any other.
HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dimension, LONG* bound);
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dimension, LONG* bound);
