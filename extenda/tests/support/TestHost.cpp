/*
 * Implements reference counting, interface lookup and service lookup for the test host's objects.
 * Each queryInterface first sets out to null, answers only its listed interfaces, and adds a
 * reference to what it hands out. For the channel service and the root, flags decide which
 * interfaces are listed. queryService prefers services the test added over ones registered by the
 * code under test, and hands back an added reference.
 */
#include "support/TestHost.h"

#include "uiforge/DuiWidget.h"

long TestCommonService::release() {
  // The count starts at 0, so the object is deleted by the release that balances its last addRef.
  const long left = --m_refs;
  if (left == 0) delete this;
  return left;
}

bool TestCommonService::queryInterface(const char* name, void** out) {
  *out = nullptr;
  // Both the base identity and IVeyoConfig yield the same IVeyoConfig pointer.
  if (ksIsSameIID(name, IUnk_UUID) || ksIsSameIID(name, IVeyoConfig_UUID)) {
    *out = static_cast<IVeyoConfig*>(this);
  } else if (ksIsSameIID(name, IVeyoUtilityEx_UUID)) {
    *out = static_cast<IVeyoUtilityEx*>(this);
  } else if (ksIsSameIID(name, IVeyoAuthentication_UUID)) {
    *out = static_cast<IVeyoAuthentication*>(this);
  } else {
    // An unknown name leaves out null and adds no reference.
    return false;
  }
  addRef();
  return true;
}

QPoint TestCommonService::widgetScreenPos(DuiWidget* widget) {
  // Screen position is screenOrigin plus the scene position, e.g. origin (1000, 500) and scene
  // (10, 20) give (1010, 520).
  return screenOrigin + widget->scenePos().toPoint();
}

QPoint TestCommonService::screenToWidget(DuiWidget* widget, const QPoint& screenPoint) {
  // Reverses widgetScreenPos: (1010, 520) for a widget at scene (10, 20) gives (0, 0).
  return screenPoint - screenOrigin - widget->scenePos().toPoint();
}

long TestChannelService::release() {
  const long left = --m_refs;
  if (left == 0) delete this;
  return left;
}

bool TestChannelService::queryInterface(const char* name, void** out) {
  *out = nullptr;
  // The base identity is answered even when answersAddonInfo is false.
  if (ksIsSameIID(name, IUnk_UUID)) {
    *out = static_cast<IVeyoAddonInfo*>(this);
  } else if (answersTemplate && ksIsSameIID(name, IChannelTemplate_UUID)) {
    *out = static_cast<IChannelTemplate*>(this);
  } else if (answersInformation && ksIsSameIID(name, IVeyoChannelInfomation_UUID)) {
    *out = static_cast<IVeyoChannelInfomation*>(this);
  } else if (answersUserList && ksIsSameIID(name, IVeyoChannelUserList_UUID)) {
    *out = static_cast<IVeyoChannelUserList*>(this);
  } else if (answersAddonInfo && ksIsSameIID(name, IVeyoAddonInfo_UUID)) {
    *out = static_cast<IVeyoAddonInfo*>(this);
  } else if (window && ksIsSameIID(name, IVeyoChannelWindow_UUID)) {
    *out = static_cast<IVeyoChannelWindow*>(this);
  } else {
    return false;
  }
  addRef();
  return true;
}

int TestChannelService::filterAddon(uint addonId, uint type, int query) {
  lastFilterQuery = query;
  lastFilterType = type;
  // Notes the query and type, then answers by add-on id, 1 for any id the test has not set.
  return m_filterAnswers.value(addonId, 1);
}

long TestServiceRoot::release() {
  const long left = --m_refs;
  if (left == 0) delete this;
  return left;
}

bool TestServiceRoot::queryInterface(const char* name, void** out) {
  *out = nullptr;
  // Only the root interface is always answered; the register interface depends on answersRegister.
  if (ksIsSameIID(name, IUnk_UUID)) {
    *out = static_cast<IKSServiceRoot*>(this);
  } else if (answersRegister && ksIsSameIID(name, IServiceRegister_UUID)) {
    *out = static_cast<IServiceRegister*>(this);
  } else {
    return false;
  }
  addRef();
  return true;
}

ksComponentBase* TestServiceRoot::queryService(const char* serviceName) {
  ksComponentBase* service = nullptr;
  const auto own = m_services.find(serviceName);
  // A service the test added wins over one registered under the same name.
  if (own != m_services.end()) {
    service = own->second.get();
  } else {
    const auto registered = m_registered.find(serviceName);
    if (registered != m_registered.end()) service = registered->second.get();
  }
  // The caller gets its own reference; an unknown name gives null.
  if (service) service->addRef();
  return service;
}

bool TestServiceRoot::registerService(const char* serviceName, ksComponentBase* service) {
  // Registering a name again replaces the earlier service.
  m_registered[serviceName] = comptr<ksComponentBase>(service);
  return true;
}

// True only when the name was registered; services added by the test are never removed here.
bool TestServiceRoot::unregisterService(const char* serviceName) { return m_registered.erase(serviceName) != 0; }

ksComponentBase* TestServiceRoot::registered(const std::string& name) const {
  const auto found = m_registered.find(name);
  // Unlike queryService, this adds no reference and looks only at registered services.
  return found == m_registered.end() ? nullptr : found->second.get();
}
