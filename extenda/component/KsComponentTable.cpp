/*
 * Maps component names to factories. createComInstance finds the row by exact name and calls its
 * factory, inside ks_export::Guarded with E_FAIL as the fallback result and ADDON_LOG at level 2
 * for its log lines. Each factory creates its object and returns the object's IUnk pointer holding
 * one reference.
 */
#include "component/KsComponentTable.h"

#include "KsAddonLog.h"
#include "component/KsAddonWrapper.h"
#include "component/KsExtendaEntry.h"
#include "component/KsExtendaService.h"
#include "exportguard/ExportGuard.h"

#include <cstring>
#include <new>

namespace {

template <class Component>
HRESULT createComponent(void* outer, void** out) {
  // Aggregation is refused before out is touched.
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  Component* object = nullptr;
  try {
    object = new Component;
  } catch (const std::bad_alloc&) {
    // The object itself or one of its own allocations: the caller is told the cause.
    return E_OUTOFMEMORY;
  }
  // The count goes 0 to 1 here, 2 after a successful query, and back to 1 after the release. That
  // last reference belongs to the caller. If the query fails, the release deletes the object.
  object->addRef();
  const bool answered = object->queryInterface(IUnk_UUID, out);
  object->release();  // the last reference when the query failed
  if (!answered) {
    *out = nullptr;
    return E_FAIL;
  }
  return S_OK;
}

struct ComponentRow {
  const char* name;
  HRESULT (*factory)(void* outer, void** out);
};

const ComponentRow kComponents[] = {
    {"com.veyo.extenda", &createComponent<KsExtendaEntry>},
    {"com.veyo.extendaservice", &createComponent<KsExtendaService>},
    {"com.veyo.addon", &createComponent<KsAddonWrapper>},
};

}  // namespace

extern "C" EXTENDA_EXPORT HRESULT createComInstance(const char* name, void* outer, void** out) noexcept {
  return ks_export::Guarded(
      "createComInstance", E_FAIL,
      [](const std::string& line) { ADDON_LOG(2, QString::fromStdString(line)); },
      [&] {
        if (name == nullptr) return E_FAIL;
        // The name match is exact and case-sensitive. An unknown name returns E_FAIL and leaves
        // out unchanged.
        for (const ComponentRow& row : kComponents) {
          if (std::strcmp(row.name, name) == 0) return row.factory(outer, out);
        }
        return E_FAIL;
      });
}
