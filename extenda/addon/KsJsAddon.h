#pragma once
// The script add-on: one QtScript engine per add-on. Its package's table of contents ("toc")
// lists the script files, which are evaluated in order; start() calls the script function "main"
// and stop() calls "unload". It builds the add-on's windows, dialog and embedded panel from widget
// XML, hands out host objects to its scripts, launches applications through the host, and reports
// each start to the statistics library. An uncaught script exception is logged (add-on id, file,
// line, text) and cleared. User-interface thread.

#include "ExtendaExport.h"
#include "addon/KsAddon.h"

#include <QList>
#include <QScriptEngine>
#include <QScriptValue>
#include <QStringList>

#include <memory>

class DuiFrameWindow;
class DuiWidget;
class KsSysObjectProxy;

class EXTENDA_EXPORT KsJsAddon : public KsAddon {
  Q_OBJECT

 public:
  KsJsAddon(const QString& id, QObject* parent);
  ~KsJsAddon() override;

  void init();
  bool parseToc(QStringList& scripts);
  void setScript(const QString& path, const QStringList& files);
  bool loadScipt(const QString& path, const QString& file, QByteArray& out);
  void addScriptCode(const QString& fileName, const QString& code);
  void initScriptSupport();

  bool start() override;
  bool stop() override;
  bool ruleCheck();
  void callScript(const QString& name);
  void callScript(const QString& name, const QList<QScriptValue>& args);
  void addGlobalObject(const char* name, QObject* object, QScriptEngine::ValueOwnership ownership);

  QObject* getObject(const QString& name);
  QObject* getSignalOwner(const QStringList& parts, int kind);
  bool connectOneScriptSlot(QObject* sender, const QString& signalName, QScriptValue& function);
  void connectScriptSlots(int) {}

  bool createWindow(const QString& xml);
  QObject* createWindowEx(const QString& xml, bool withoutParent);
  bool createDialog(const QString& xml);
  bool createWidget(const QString& xml, const QString& parentName);
  // The running add-on whose panel the widget is; null when none.
  static const KsJsAddon* fillerOf(const DuiWidget* widget);
  void launchApplication(const QString& virtualIp, const QString& application, const QString& cmdLine, int appType);
  bool openUrl(const QString& url);
  bool iconicByWindow();
  bool visibleByWindow();
  void collectGarbage();

  void setProfiling(bool profiling);
  Q_INVOKABLE void startProfiling();
  Q_INVOKABLE void stopProfiling(const QString& path, const QString& uid);

  bool send(const char* data, uint length) override;
  void onRecvFromJS(const QByteArray& data);
  void setReceiver(IAddonReceiver* receiver) override;
  void setTemplate(bool isTemplate) override;
  bool isTemplate() const;
  void setProVersion(int proVersion) override;
  void _setBuildIn(bool builtIn) override;
  bool needDebug() const { return false; }
  void startDebug() {}

  QScriptEngine* engine() const;
  // Whether the engine is running script code now (this call came from it).
  bool isRunningScript() const;
  // Stops the script code that runs now, once control returns to the engine.
  void abortScripts();
  // Logs an exception the engine has not caught (add-on id, file, line, text) and clears it.
  void reportUncaughtException(const QString& fileName);

 private slots:
  void on_signalHandlerException(const QScriptValue& exception);

 private:
  void setGlobal(const char* name, QObject* object);
  // Deletes what the add-on put in the host's widget of its panel.
  void clearPanel();
  DuiFrameWindow* buildWindow(const QString& xml, QWidget* parent);

  std::unique_ptr<KsSysObjectProxy> d;
};
