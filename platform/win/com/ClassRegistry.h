#pragma once
// The process's COM classes. A library that serves a class registers how to make it, under its
// class id and its programmatic id ("Shell.Explorer"); CoCreateInstance then makes instances. There
// is no system registry behind it, no aggregation and no server outside the process.

#include "com/Unknown.h"

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;

// Makes a new object and answers `iid` into `object` (null on failure), as QueryInterface does.
using ComCreateFunction = HRESULT (*)(REFIID iid, void** object);

// Names compare without regard to the case of A-Z. CO_E_CLASSSTRING for a name not registered.
HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid);
// REGDB_E_CLASSNOTREG for a class not registered, CLASS_E_NOAGGREGATION with an outer object.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);

namespace winport {

// Registering a class id again replaces its function and name.
void RegisterComClass(LPCOLESTR progId, REFCLSID clsid, ComCreateFunction create);

}  // namespace winport
