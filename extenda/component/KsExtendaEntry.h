#pragma once
// The framework component "com.veyo.extenda": registers the service component with the host,
// registers its two script objects ("Authentication", then "WebSocket") with the script object
// manager, and makes its add-on manager follow the host's channel service. User-interface thread.

#include "component/ExtendaInterfaces.h"
#include "component/HostInterfaces.h"

#include <QAtomicInteger>

#include <memory>

class KsAddonManager;
class KsAuthenticationProxy;
class KsWebSocketProxy;

class KsExtendaEntry final : public IKSComponentEntry, public sigslot::has_slots {
 public:
  KsExtendaEntry();

  long addRef() override;
  long release() override;
  bool queryInterface(const char* interfaceName, void** out) override;
  int reserved() override { return 0; }

  bool init(IKSServiceRoot* root) override;
  bool uninit() override;

 private:
  ~KsExtendaEntry() override;
  void hookChannelService(IKSServiceRoot* root);
  void unhookChannelService();
  KsAddonManager* manager() const;

  // Receivers of the channel service's signals, each handing on to the manager.
  void onSubChannelSwitched(uint sid);
  void onJoined();
  void onAllUserInfoReady();
  void onLoadAddonOld(const AddonInfo& info);
  void onUnloadAddonOld(uint addonId, const QString& name, bool flag);
  void onAddRequest(const PAddAppReq& request);
  void onRemoveRequest(const PDelAppReq& request);

  QAtomicInteger<long> m_refs { 0 };
  comptr<IInnerAddonManager> m_service;
  comptr<IVeyoChannelInfomation> m_channelInfo;
  comptr<IVeyoChannelUserList> m_userList;
  comptr<IVeyoAddonInfo> m_addonInfo;
  std::unique_ptr<KsAuthenticationProxy> m_authentication;
  std::unique_ptr<KsWebSocketProxy> m_webSocket;
};
