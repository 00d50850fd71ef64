#pragma once
// The component loader: a library loaded by its full path, asked through its class-object entry
// (DllGetClassObject) for one interface, and given back with the object.

#include "base/WinTypes.h"
#include "com/Unknown.h"

namespace vp {
namespace base {

class XCom {
 public:
  // Loads the library (never searched for: a relative path is refused with E_INVALIDARG) and asks
  // its DllGetClassObject, with a null class id, for the interface. On success (0) `module` and
  // `object` hold the library and one reference on the object; on failure both are null and the
  // library's reference is given back. Libraries are loaded RTLD_NODELETE: some (QtWebKit) do not
  // unload safely, so a library once loaded stays mapped until the process ends.
  static HRESULT XCoLoadClassObject(const WCHAR* path, REFIID iid, HMODULE* module, void** object);
  // Releases the object (when not null) and gives back the library's reference. E_INVALIDARG for a
  // module this loader did not hand out (the object is released all the same).
  static HRESULT XCoUnload(HMODULE module, IUnknown* object);
};

}  // namespace base
}  // namespace vp
