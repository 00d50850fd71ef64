#pragma once
// "Logger": one object shared by every add-on. log() goes to the Qt debug output; permanentLog()
// goes to the framework's log. Made on first use; user-interface thread.

#include <QObject>
#include <QString>

class KsLoggerScriptObjectProxy : public QObject {
  Q_OBJECT

 public:
  static KsLoggerScriptObjectProxy* instance();
  ~KsLoggerScriptObjectProxy() override;

  Q_INVOKABLE void log(const QString& msg);
  Q_INVOKABLE void permanentLog(const QString& filter, const QString& msg);

 private:
  KsLoggerScriptObjectProxy();
};
