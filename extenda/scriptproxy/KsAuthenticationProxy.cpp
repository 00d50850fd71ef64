/*
 * Exposes the host account's credentials and identity to scripts: each getter calls hostAccount,
 * which queries the common service and caches the interface, then converts the host's UTF-16 or
 * UTF-8 strings to QString.
 */
#include "scriptproxy/KsAuthenticationProxy.h"

#include "component/KsServiceRoot.h"

namespace {

// The length is cast to int for the Qt call.
QString fromWide(const std::u16string& text) {
  return QString::fromUtf16(text.data(), static_cast<int>(text.size()));
}

QString fromNarrow(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

}  // namespace

KsAuthenticationProxy::KsAuthenticationProxy(QObject* parent) : KsScriptObjectProxy(parent) {}

KsAuthenticationProxy::~KsAuthenticationProxy() = default;

QString KsAuthenticationProxy::fullName() { return QStringLiteral("Authentication"); }

bool KsAuthenticationProxy::isAddonLevel() { return false; }

bool KsAuthenticationProxy::isBuildInProxy() { return true; }

IVeyoAuthentication* KsAuthenticationProxy::hostAccount() {
  // A failed query leaves m_account empty, so the next call asks the service again instead of
  // caching the failure.
  if (!m_account) m_account = KsServiceRoot::queryService<IVeyoAuthentication>(kCommonServiceName, IVeyoAuthentication_UUID);
  return m_account.get();
}

// Each getter checks hostAccount first: with no service, strings come back empty, flags false and
// numbers 0.
QString KsAuthenticationProxy::cookie() { return hostAccount() ? fromWide(m_account->cookie()) : QString(); }
QString KsAuthenticationProxy::cookieEx() { return hostAccount() ? fromNarrow(m_account->cookieEx()) : QString(); }
QString KsAuthenticationProxy::password() { return hostAccount() ? fromNarrow(m_account->password()) : QString(); }
QString KsAuthenticationProxy::passport() { return hostAccount() ? fromWide(m_account->passport()) : QString(); }
QString KsAuthenticationProxy::account() { return hostAccount() ? fromWide(m_account->account()) : QString(); }
bool KsAuthenticationProxy::isEmailLogin() { return hostAccount() && m_account->isEmailLogin(); }
bool KsAuthenticationProxy::isDXnet() { return hostAccount() && m_account->isDXnet(); }
quint32 KsAuthenticationProxy::getMyUid() { return hostAccount() ? m_account->getMyUid() : 0; }
quint32 KsAuthenticationProxy::getWANIp() { return hostAccount() ? m_account->getWANIp() : 0; }
