/*
 * Library exports: unloading is always allowed, and no class object is ever offered.
 */
#include "PanekitEntry.h"

#include "base/ErrorCodes.h"

HRESULT DllCanUnloadNow() { return S_OK; }

HRESULT DllGetClassObject(const GUID&, REFIID, void**) { return E_FAIL; }
