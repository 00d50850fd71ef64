#pragma once
// The library entries of libpanekit.so. It serves no class: the class-object entry always fails.

#include "PanekitApi.h"
#include "com/Unknown.h"

extern "C" {

// Always S_OK.
PANEKIT_API HRESULT DllCanUnloadNow();
// Always E_FAIL; `object` is not written.
PANEKIT_API HRESULT DllGetClassObject(const GUID& classId, REFIID iid, void** object);
}
