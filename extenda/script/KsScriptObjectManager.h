#pragma once
// The process's register of script object proxies and of the host widgets that add-ons may fill
// with panels, both by name. It holds guarded pointers only: an object deleted elsewhere drops out.
// The newest registration of a name wins. User-interface thread only.

#include "ExtendaExport.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class DuiWidget;
class KsScriptObjectProxy;

class EXTENDA_EXPORT KsScriptObjectManager : public QObject {
 public:
  KsScriptObjectManager();
  ~KsScriptObjectManager() override;

  void registeScriptObjectProxy(KsScriptObjectProxy* proxy);
  void registeScriptUIParentWidget(DuiWidget* widget);
  KsScriptObjectProxy* getObject(const QString& name);
  DuiWidget* getScriptUIParent(const QString& name);
  void clear();  // forgets every entry; deletes nothing

 private:
  QList<QPointer<KsScriptObjectProxy>> m_proxies;
  QList<QPointer<DuiWidget>> m_widgets;
};

// The one manager of the process, made on the first call.
EXTENDA_EXPORT KsScriptObjectManager* getScriptObjectManager();
