/*
 * Forwards script registration to the global script object manager. It also answers the manager's
 * run filter by asking the host's channel service each time, so a filter query sees whatever root
 * KsServiceRoot holds at that moment.
 */
#include "component/KsExtendaService.h"

#include "component/HostInterfaces.h"
#include "component/KsServiceRoot.h"
#include "script/KsScriptObjectManager.h"

namespace {
constexpr int kFilterQuery = 2;
constexpr int kRunWhenUnfiltered = 1;
}  // namespace

// This service is handed to the manager as its run filter, along with an empty channel and a null
// last argument.
KsExtendaService::KsExtendaService() : m_manager(this, comptr<IChannel>(), nullptr) {}

KsExtendaService::~KsExtendaService() = default;

long KsExtendaService::addRef() { return ++m_refs; }

long KsExtendaService::release() {
  const long left = --m_refs;
  if (left == 0) delete this;
  return left;
}

// out is cleared first, so every failed query leaves null. A single addRef covers each success.
bool KsExtendaService::queryInterface(const char* interfaceName, void** out) {
  if (out == nullptr) return false;
  *out = nullptr;
  if (ksIsSameIID(interfaceName, IUnk_UUID) || ksIsSameIID(interfaceName, IExtendaService_UUID)) {
    *out = static_cast<IExtendaService*>(this);
  } else if (ksIsSameIID(interfaceName, IAddonDownload_UUID)) {
    *out = static_cast<IAddonDownload*>(this);
  } else if (ksIsSameIID(interfaceName, IAddonInfo_UUID)) {
    *out = static_cast<IAddonInfo*>(this);
  } else if (ksIsSameIID(interfaceName, IInnerAddonManager_UUID)) {
    *out = static_cast<IInnerAddonManager*>(this);
  } else {
    return false;
  }
  addRef();
  return true;
}

void KsExtendaService::clearScriptObjects() { getScriptObjectManager()->clear(); }

void KsExtendaService::registeScriptObjectProxy(KsScriptObjectProxy* proxy) {
  getScriptObjectManager()->registeScriptObjectProxy(proxy);
}

void KsExtendaService::registeScriptUIParentWidget(DuiWidget* widget) {
  getScriptObjectManager()->registeScriptUIParentWidget(widget);
}

// Without the host's IVeyoAddonInfo, the answer is 1 and the add-on runs. Otherwise the host
// decides, and 2 keeps it from running. A non-numeric id reaches the host as 0.
int KsExtendaService::filterAddon(uint type, const QString& addonId) {
  const comptr<IVeyoAddonInfo> info = KsServiceRoot::queryService<IVeyoAddonInfo>(kChannelServiceName, IVeyoAddonInfo_UUID);
  if (!info) return kRunWhenUnfiltered;
  return info->filterAddon(addonId.toUInt(), type, kFilterQuery);
}
