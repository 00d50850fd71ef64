#pragma once
// A host object that scripts find by its full name (Sys.getObject). Its meta-object is what scripts
// see. A proxy whose meta-object has the invokable isBuildInProxy() answering true is handed to
// built-in add-ons only. User-interface thread.

#include "ExtendaExport.h"

#include <QObject>
#include <QString>

class EXTENDA_EXPORT KsScriptObjectProxy : public QObject {
  Q_OBJECT

 public:
  explicit KsScriptObjectProxy(QObject* parent = nullptr);
  ~KsScriptObjectProxy() override;

  // The order of these virtual operations is part of the interface.
  virtual QString fullName() = 0;
  virtual bool isAddonLevel();  // false: one proxy shared by every add-on

  // Whether the proxy answers isBuildInProxy() with true; false when it has no such method.
  static bool isForBuiltInOnly(QObject* proxy);
};
