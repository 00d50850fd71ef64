/*
 * Each interface is a separate base, and queryInterface casts this object to the one asked for.
 * Most methods forward one-to-one to m_manager, which is a plain member. The signals handed out
 * therefore belong to the manager and end when the last release deletes this object.
 */
#pragma once
// The framework's service component "com.veyo.extendaservice": one add-on manager and the
// interfaces through which the host drives it. User-interface thread; counts are interlocked.

#include "addonmanager/KsAddonManager.h"
#include "component/ExtendaInterfaces.h"

#include <QAtomicInteger>

class KsExtendaService final : public IExtendaService,
                         public IAddonDownload,
                         public IAddonInfo,
                         public IInnerAddonManager,
                         public IInnerAddonFilter {
 public:
  KsExtendaService();

  long addRef() override;
  long release() override;
  bool queryInterface(const char* interfaceName, void** out) override;
  int reserved() override { return 0; }

  // IExtendaService
  void clearScriptObjects() override;
  void registeScriptObjectProxy(KsScriptObjectProxy* proxy) override;
  void registeScriptUIParentWidget(DuiWidget* widget) override;
  // The manager's results pass through unchanged.
  bool callAddon(uint addonId) override { return m_manager.callAddon(addonId); }
  bool removeAddonById(uint addonId) override { return m_manager.removeAddonById(addonId); }
  bool isAdddonNeedLoad(uint addonId) override { return m_manager.isAdddonNeedLoad(addonId); }
  bool isAddonLoaded(uint addonId) override { return m_manager.isAddonLoaded(addonId); }
  bool startAddon(uint addonId) override { return m_manager.startAddon(addonId); }
  bool stopAddon(uint addonId) override { return m_manager.stopAddon(addonId); }

  // IAddonDownload
  AddonDownloadStartedSignal& addonDownloadStarted() override { return m_manager.addonDownloadStarted(); }
  AddonDownloadsCanceledSignal& addonDownloadsCanceled() override { return m_manager.addonDownloadsCanceled(); }
  AddonLoadedSignal& addonLoaded() override { return m_manager.addonLoaded(); }
  AddonRemovedSignal& addonRemoved() override { return m_manager.addonRemoved(); }

  // IAddonInfo
  QString addonExpandInfo(uint addonId) override { return m_manager.addonExpandInfo(addonId); }

  // IInnerAddonManager
  KsAddonManager* addonManager() override { return &m_manager; }

  // IInnerAddonFilter
  int filterAddon(uint type, const QString& addonId) override;

 private:
  // The destructor is private, so only release can delete the object, once the count reaches zero.
  ~KsExtendaService();

  QAtomicInteger<long> m_refs { 0 };
  // The manager is declared after m_refs, so it is destroyed first.
  KsAddonManager m_manager;
};
