/*
 * Keeps one list of registered classes behind a single mutex. RegisterComClass adds to the list,
 * and CLSIDFromProgID looks a folded name up in it. CoCreateInstance finds the creation function
 * by class id and then calls it.
 */
#include "com/ClassRegistry.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct ComClass {
  std::u16string progId;  // folded to lower case
  CLSID clsid;
  ComCreateFunction create;
};

std::mutex g_lock;
std::vector<ComClass>& Classes() {
  static auto* classes = new std::vector<ComClass>();  // never destroyed: used until the process ends
  return *classes;
}

// Only A-Z are folded; every other character compares exactly.
std::u16string Folded(LPCOLESTR text) {
  std::u16string folded(text);
  for (char16_t& c : folded) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return folded;
}

}  // namespace

HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid) {
  if (progId == nullptr || clsid == nullptr) return E_INVALIDARG;
  const std::u16string name = Folded(progId);
  std::lock_guard<std::mutex> hold(g_lock);
  for (const ComClass& entry : Classes()) {
    if (entry.progId == name) {
      *clsid = entry.clsid;
      return S_OK;
    }
  }
  return CO_E_CLASSSTRING;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  // The function is called after the lock is dropped, so it may itself register or create classes
  // without locking the non-recursive mutex twice.
  ComCreateFunction create = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    for (const ComClass& entry : Classes()) {
      if (entry.clsid == clsid) create = entry.create;
    }
  }
  if (create == nullptr) return REGDB_E_CLASSNOTREG;
  return create(iid, object);
}

namespace winport {

void RegisterComClass(LPCOLESTR progId, REFCLSID clsid, ComCreateFunction create) {
  std::lock_guard<std::mutex> hold(g_lock);
  std::vector<ComClass>& classes = Classes();
  // Only the class id is replaced. An older entry with the same folded name but another id stays,
  // and CLSIDFromProgID returns whichever of them was registered first.
  classes.erase(std::remove_if(classes.begin(), classes.end(), [&](const ComClass& c) { return c.clsid == clsid; }),
                classes.end());
  classes.push_back(ComClass {Folded(progId), clsid, create});
}

}  // namespace winport
