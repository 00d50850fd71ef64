/*
 * Copies compiled-in bundles into the library's "dll" mapping, making that mapping first if the
 * scheme has none.
 */
#include "resource/ResourceBundle.h"

#include "resource/KsResourceLib.h"
#include "resource/KsResourceMappingDLL.h"

// Made from the folder theme/ at build time.
bool registerResourceBundle_theme();

bool registerResourceBundle(int count, const char* const* names, const char* data, const int* sizes) {
  KsResourceLib* library = KsResourceLib::instance();
  // Once the library is gone at exit nothing is stored, yet the answer stays true.
  if (library == nullptr) return true;
  if (library->mapping(u"dll") == nullptr) library->addMapping(u"dll", KsResourceMappingDLL::staticClassRecord());
  KsResourceMapping* bundles = library->mapping(u"dll");
  if (bundles == nullptr) return true;
  const char* entry = data;
  for (int i = 0; i < count; ++i) {
    // An entry with no bytes takes none in data, so the read pointer stays where it is.
    if (sizes[i] <= 0) continue;
    bundles->add(KsUrl(KsString(u"dll:///") + KsString(names[i])), KsByteArray(entry, sizes[i]));
    entry += sizes[i];
  }
  return true;
}

bool registerThemeBundle() {
  // A function-local static runs its initialiser once, so later calls return the first call's
  // result.
  static const bool registered = registerResourceBundle_theme();
  return registered;
}
