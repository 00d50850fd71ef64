/*
 * Flat entry points for pops, each forwarding to the process's PanekitPopManager. Id 0, which
 * newPop returns on failure, is refused with -1 before the manager is reached, and init and uninit
 * return 0.
 */
#include "PanekitPop.h"

#include "PanekitPopManager.h"

int PanekitPop::panekit_pop_init(unsigned manager) {
  PanekitPopManager::instance().init(manager);
  return 0;
}

int PanekitPop::panekit_pop_new(const WCHAR* json, HWND parent) {
  return PanekitPopManager::instance().newPop(json, parent);
}

int PanekitPop::panekit_pop_show(int id, IVPWebBrowserExternal* external) {
  if (id == 0) return -1;
  return PanekitPopManager::instance().show(id, external);
}

int PanekitPop::panekit_pop_close(int id) {
  if (id == 0) return -1;
  return PanekitPopManager::instance().close(id);
}

int PanekitPop::panekit_pop_uninit() {
  PanekitPopManager::instance().uninit();
  return 0;
}

PanekitPop& PanekitPop::operator=(const PanekitPop&) = default;
