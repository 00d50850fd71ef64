/*
 * init wires the framework into the host in a fixed order. It makes the service on the first init,
 * registers both script proxies, and registers the service by name. It then stores the root in
 * KsServiceRoot and connects the channel service's signals, and each handler forwards to the
 * manager when one exists. uninit needs the root stored by init: it unregisters, disconnects and
 * clears that root. The service itself stays in m_service until the entry is destroyed.
 */
#include "component/KsExtendaEntry.h"

#include "KsAddonLog.h"
#include "addonmanager/KsAddonManager.h"
#include "component/KsExtendaService.h"
#include "component/KsServiceRoot.h"
#include "script/KsScriptObjectManager.h"
#include "scriptproxy/KsAuthenticationProxy.h"
#include "scriptproxy/KsWebSocketProxy.h"

namespace {
constexpr char kExtendaServiceName[] = "com.veyo.extendaservice";
}

// The entry owns both proxies, and init hands the script object manager raw pointers to them.
KsExtendaEntry::KsExtendaEntry()
    : m_authentication(std::make_unique<KsAuthenticationProxy>()), m_webSocket(std::make_unique<KsWebSocketProxy>()) {}

// Disconnecting here keeps a late host signal from reaching a deleted entry.
KsExtendaEntry::~KsExtendaEntry() { unhookChannelService(); }

long KsExtendaEntry::addRef() { return ++m_refs; }

long KsExtendaEntry::release() {
  const long left = --m_refs;
  if (left == 0) delete this;
  return left;
}

bool KsExtendaEntry::queryInterface(const char* interfaceName, void** out) {
  if (out == nullptr) return false;
  if (ksIsSameIID(interfaceName, IUnk_UUID) || ksIsSameIID(interfaceName, IKSComponentEntry_UUID)) {
    *out = static_cast<IKSComponentEntry*>(this);
    addRef();
    return true;
  }
  *out = nullptr;
  return false;
}

// The result stays null until the first init has made the service, so every handler checks it.
KsAddonManager* KsExtendaEntry::manager() const { return m_service ? m_service->addonManager() : nullptr; }

bool KsExtendaEntry::init(IKSServiceRoot* root) {
  if (root == nullptr) return false;
  // Without the root's IServiceRegister, init fails before anything is created or registered.
  const comptr<IServiceRegister> serviceRegister = comptr<IKSServiceRoot>(root).query<IServiceRegister>(IServiceRegister_UUID);
  if (!serviceRegister) return false;
  // The service is made only on the first init and kept through its IInnerAddonManager interface.
  // A later init reuses it.
  if (!m_service) {
    comptr<IExtendaService> service(new KsExtendaService);
    m_service = service.query<IInnerAddonManager>(IInnerAddonManager_UUID);
  }
  // The proxies are registered on every init, not only the first.
  getScriptObjectManager()->registeScriptObjectProxy(m_authentication.get());
  getScriptObjectManager()->registeScriptObjectProxy(m_webSocket.get());
  const comptr<IExtendaService> service = m_service.query<IExtendaService>(IExtendaService_UUID);
  serviceRegister->registerService(kExtendaServiceName, service.get());
  // The root is stored before the hooks, so code reached from the signals can find the host's
  // services through KsServiceRoot.
  KsServiceRoot::set(root);
  hookChannelService(root);
  return true;
}

bool KsExtendaEntry::uninit() {
  const comptr<IKSServiceRoot> root = KsServiceRoot::get();
  if (!root) return false;
  const comptr<IServiceRegister> serviceRegister = root.query<IServiceRegister>(IServiceRegister_UUID);
  if (!serviceRegister) return false;
  serviceRegister->unregisterService(kExtendaServiceName);
  unhookChannelService();
  KsServiceRoot::set(nullptr);
  return true;
}

void KsExtendaEntry::hookChannelService(IKSServiceRoot* root) {
  // adopt takes over the reference that queryService already took for the caller. If there is no
  // channel service, nothing is hooked and the manager never hears of channel changes.
  const comptr<ksComponentBase> channelService = comptr<ksComponentBase>::adopt(root->queryService(kChannelServiceName));
  if (!channelService) return;
  // Hooking stops only when the template answers and its "addon.runable" is false. A channel
  // service without IChannelTemplate is hooked anyway.
  if (const auto channelTemplate = channelService.query<IChannelTemplate>(IChannelTemplate_UUID)) {
    if (!channelTemplate->templateProperty(QStringLiteral("addon.runable")).toBool()) {
      ADDON_LOG(1, QStringLiteral("channel template does not run add-ons"));
      return;
    }
  }
  // Each interface is hooked on its own, and the stored pointer is what unhookChannelService later
  // uses to disconnect.
  if (auto info = channelService.query<IVeyoChannelInfomation>(IVeyoChannelInfomation_UUID)) {
    info->subChannelSwitched().connect(this, &KsExtendaEntry::onSubChannelSwitched);
    info->joined().connect(this, &KsExtendaEntry::onJoined);
    m_channelInfo = info;
  }
  if (auto userList = channelService.query<IVeyoChannelUserList>(IVeyoChannelUserList_UUID)) {
    userList->allUserInfoReady().connect(this, &KsExtendaEntry::onAllUserInfoReady);
    m_userList = userList;
  }
  if (auto addonInfo = channelService.query<IVeyoAddonInfo>(IVeyoAddonInfo_UUID)) {
    addonInfo->loadAddonOldRequested().connect(this, &KsExtendaEntry::onLoadAddonOld);
    addonInfo->unloadAddonOldRequested().connect(this, &KsExtendaEntry::onUnloadAddonOld);
    addonInfo->addRequested().connect(this, &KsExtendaEntry::onAddRequest);
    addonInfo->removeRequested().connect(this, &KsExtendaEntry::onRemoveRequest);
    m_addonInfo = addonInfo;
  }
}

// After the resets a second call finds nothing to disconnect, so the destructor may run it after
// uninit.
void KsExtendaEntry::unhookChannelService() {
  if (m_channelInfo) {
    m_channelInfo->subChannelSwitched().disconnect(this);
    m_channelInfo->joined().disconnect(this);
  }
  if (m_userList) m_userList->allUserInfoReady().disconnect(this);
  if (m_addonInfo) {
    m_addonInfo->loadAddonOldRequested().disconnect(this);
    m_addonInfo->unloadAddonOldRequested().disconnect(this);
    m_addonInfo->addRequested().disconnect(this);
    m_addonInfo->removeRequested().disconnect(this);
  }
  m_channelInfo.reset();
  m_userList.reset();
  m_addonInfo.reset();
}

void KsExtendaEntry::onSubChannelSwitched(uint sid) {
  if (KsAddonManager* m = manager()) m->on_switch_subChannel(sid);
}

void KsExtendaEntry::onJoined() {
  if (KsAddonManager* m = manager()) m->onJoined();
}

void KsExtendaEntry::onAllUserInfoReady() {
  if (KsAddonManager* m = manager()) m->onAllUserInfoReady();
}

void KsExtendaEntry::onLoadAddonOld(const AddonInfo& info) {
  if (KsAddonManager* m = manager()) m->loadAddonOld(info);
}

void KsExtendaEntry::onUnloadAddonOld(uint addonId, const QString& name, bool flag) {
  if (KsAddonManager* m = manager()) m->unloadAddonOld(addonId, name, flag);
}

void KsExtendaEntry::onAddRequest(const PAddAppReq& request) {
  if (KsAddonManager* m = manager()) m->addAddons(request);
}

void KsExtendaEntry::onRemoveRequest(const PDelAppReq& request) {
  if (KsAddonManager* m = manager()) m->removeAddons(request);
}
