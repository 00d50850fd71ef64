#pragma once
// "Authentication": the signed-in user's account, from the host's common service, for built-in
// add-ons only (isBuildInProxy). One proxy shared by them; its answers are never logged.
// User-interface thread.

#include "ExtendaExport.h"
#include "component/HostInterfaces.h"
#include "script/KsScriptObjectProxy.h"

class EXTENDA_EXPORT KsAuthenticationProxy : public KsScriptObjectProxy {
  Q_OBJECT

 public:
  explicit KsAuthenticationProxy(QObject* parent = nullptr);
  ~KsAuthenticationProxy() override;

  QString fullName() override;
  bool isAddonLevel() override;
  Q_INVOKABLE virtual bool isBuildInProxy();

  Q_INVOKABLE QString cookie();
  Q_INVOKABLE QString cookieEx();
  Q_INVOKABLE QString password();
  Q_INVOKABLE QString passport();
  Q_INVOKABLE QString account();
  Q_INVOKABLE bool isEmailLogin();
  Q_INVOKABLE bool isDXnet();
  Q_INVOKABLE quint32 getMyUid();
  Q_INVOKABLE quint32 getWANIp();

 private:
  // The host's account interface, asked once there is a service root and kept.
  IVeyoAuthentication* hostAccount();

  comptr<IVeyoAuthentication> m_account;
};
