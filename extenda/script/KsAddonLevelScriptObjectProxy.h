#pragma once
// A proxy of which every add-on that asks gets its own clone. The registered proxy has add-on id 0
// and keeps guarded pointers to the clones made from it. User-interface thread.

#include "script/KsScriptObjectProxy.h"

#include <QList>
#include <QPointer>

class EXTENDA_EXPORT KsAddonLevelScriptObjectProxy : public KsScriptObjectProxy {
  Q_OBJECT

 public:
  explicit KsAddonLevelScriptObjectProxy(uint addonId = 0, QObject* parent = nullptr);
  ~KsAddonLevelScriptObjectProxy() override;

  bool isAddonLevel() override;
  // A new proxy of the same class for one add-on. The order of this virtual operation after the
  // base's is part of the interface.
  virtual KsAddonLevelScriptObjectProxy* clone(uint addonId) = 0;

  uint addonId() const { return m_addonId; }
  void addClone(KsAddonLevelScriptObjectProxy* clone);
  // The clones that are still alive.
  QList<KsAddonLevelScriptObjectProxy*> clones() const;

 private:
  uint m_addonId;
  QList<QPointer<KsAddonLevelScriptObjectProxy>> m_clones;
};
