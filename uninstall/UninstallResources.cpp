/*
 * Registers the compiled-in bundle and the windows' icon, loaded from its icon.png, once; then
 * maps the "uninstall" alias to the bundle's root on every call.
 */
#include "UninstallResources.h"

#include "resource/KsAssignLib.h"
#include "resource/KsResourceLib.h"
#include "resource/KsUrl.h"
#include "user/Icons.h"

// Made from uninstall/res/ at build time.
bool registerResourceBundle_uninstall();

namespace {

bool RegisterBundleAndIcon() {
  registerResourceBundle_uninstall();
  const KsByteArray png = KsResourceLib::instance()->load(KsUrl("dll:///res/icon.png"));
  winport::RegisterIconResource(nullptr, kUninstallIconId, png.data(), static_cast<std::size_t>(png.length()));
  return true;
}

}  // namespace

void registerUninstallResources() {
  // The function-local static runs RegisterBundleAndIcon on the first call only; its value is
  // always true.
  static const bool registered = RegisterBundleAndIcon();
  (void)registered;
  KsAssignLib::instance()->addAlias({u"uninstall", u"dll:///res"});
}
