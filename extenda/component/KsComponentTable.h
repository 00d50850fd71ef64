#pragma once
// The library's one entry with a plain name: the component of that name, asked for "IUnk_UUID".

#include "ExtendaExport.h"
#include "base/ErrorCodes.h"

extern "C" EXTENDA_EXPORT HRESULT createComInstance(const char* name, void* outer, void** out) noexcept;
