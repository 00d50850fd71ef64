/*
 * Loads a component library with dlopen and calls its DllGetClassObject for one interface. Each
 * library handed out is counted in a process-wide map under g_lock. XCoUnload releases the object
 * first, then lowers that count. It calls dlclose only for a library found in the map, so a handle
 * this loader never returned is refused rather than closed.
 */
#include "vpcommon/XCom.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <string>

#include "base/ErrorCodes.h"
#include "kernel/TextConversion.h"
#include "vpbase/Logging.h"

namespace vp {
namespace base {

namespace {

using ClassObjectEntry = HRESULT (*)(const GUID& classId, REFIID iid, void** object);

// The libraries handed out and how many times: dlclose of anything else would crash.
std::mutex g_lock;
std::map<void*, int>& HandedOut() {
  static auto* modules = new std::map<void*, int>();  // never destroyed: unloads may run at exit
  return *modules;
}

}  // namespace

HRESULT XCom::XCoLoadClassObject(const WCHAR* path, REFIID iid, HMODULE* module, void** object) {
  // Both outputs are cleared before the remaining checks, so every later failure leaves them null.
  if (module == nullptr || object == nullptr) return E_POINTER;
  *module = nullptr;
  *object = nullptr;
  const std::string file = path != nullptr ? winport::Utf16ToUtf8(path) : std::string();
  // Only absolute paths pass; a path with a slash also keeps dlopen from searching its library
  // path.
  if (file.empty() || file.front() != '/') return E_INVALIDARG;
  void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (library == nullptr) {
    LOG(ERROR) << "component not loaded: " << dlerror();
    return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
  }
  auto entry = reinterpret_cast<ClassObjectEntry>(dlsym(library, "DllGetClassObject"));
  if (entry == nullptr) {
    LOG(ERROR) << "component " << file << " has no DllGetClassObject";
    // Each failure after dlopen closes the library again, so only handed-out libraries keep a
    // reference.
    dlclose(library);
    return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
  }
  const GUID anyClass {};
  const HRESULT result = entry(anyClass, iid, object);
  // A success code with a null object becomes E_NOINTERFACE, so a caller never gets S_OK without
  // an object.
  if (FAILED(result) || *object == nullptr) {
    *object = nullptr;
    dlclose(library);
    return FAILED(result) ? result : E_NOINTERFACE;
  }
  {
    std::lock_guard<std::mutex> hold(g_lock);
    // dlopen returns the same handle for a library that is already loaded, so two loads of one
    // file share one entry with a count of 2.
    ++HandedOut()[library];
  }
  *module = static_cast<HMODULE>(library);
  return S_OK;
}

HRESULT XCom::XCoUnload(HMODULE module, IUnknown* object) {
  if (object != nullptr) object->Release();
  if (module == nullptr) return S_OK;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    auto found = HandedOut().find(module);
    // The handle is checked against the map before dlclose, so an unknown one is never closed.
    if (found == HandedOut().end()) return E_INVALIDARG;
    // The entry is dropped when its count reaches zero; the dlclose below matches this one load.
    if (--found->second == 0) HandedOut().erase(found);
  }
  dlclose(module);
  return S_OK;
}

}  // namespace base
}  // namespace vp
