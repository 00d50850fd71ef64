#pragma once
// The private part of a script add-on, which is at the same time the script object "Sys": the
// add-on's script engine, its windows and panel, its per-add-on objects, the host's channel window
// and the host's receiver of its bytes; and, for the script, its windows, host objects, timers,
// launches, bytes to and from the host and facts about the add-on. As the add-on's script scope it
// tells which widgets its script reaches are the add-on's (KsScriptWrap). Owned by its KsJsAddon;
// user-interface thread.

#include "script/KsScriptWrap.h"
#include "uiforge/DuiDialog.h"
#include "uiforge/DuiFrameWindow.h"
#include "uiforge/DuiWidget.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QScriptValue>
#include <QScriptable>
#include <QString>
#include <QTimer>

#include <memory>

class IAddonReceiver;
class KsBinaryStream;
class KsJsAddon;
class QScriptEngine;

class KsSysObjectProxy : public QObject, public QScriptable, public KsScriptScope {
  Q_OBJECT
  Q_PROPERTY(bool iconic READ iconic)
  Q_PROPERTY(bool visible READ visible)

 public:
  explicit KsSysObjectProxy(KsJsAddon* addon);
  ~KsSysObjectProxy() override;

  // Hands the host's bytes to the script as a stream that lives while the signal runs.
  void deliver(const QByteArray& bytes);

  Q_INVOKABLE QObject* getObject(const QString& name);
  Q_INVOKABLE bool createWindow(const QString& xml);
  Q_INVOKABLE QObject* createWindowEx(const QString& xml);
  Q_INVOKABLE QObject* createWindowWithoutParent(const QString& xml);
  Q_INVOKABLE bool createDialog(const QString& xml);
  Q_INVOKABLE bool createWidget(const QString& xml, const QString& parent);
  Q_INVOKABLE bool createWidget(const QString& xml, QObject* parent);
  Q_INVOKABLE void startTimer(int interval, const QScriptValue& timeoutPorc);
  Q_INVOKABLE void stopTimer();
  Q_INVOKABLE void messageBox(const QString& title, const QString& text, const QString& btn);
  Q_INVOKABLE void launchApplication(const QString& virtualIp, const QString& application,
                                     const QString& cmdLine = QString(), int appType = 0);
  Q_INVOKABLE bool openUrl(const QString& url);
  Q_INVOKABLE int textLength(const QFont& f, const QString& text);
  Q_INVOKABLE QString addonPathHeader();
  Q_INVOKABLE bool isDebugging();
  Q_INVOKABLE QString addonPath();
  Q_INVOKABLE QString addonId();
  Q_INVOKABLE QString currentUserPath();
  Q_INVOKABLE void collectGarbage();
  // setTimeout(function, ms, this-object) and the others read their arguments from the script.
  Q_INVOKABLE int setTimeout();
  Q_INVOKABLE bool clearTimeout(int timerid);
  Q_INVOKABLE int setInterval();
  Q_INVOKABLE bool clearInterval(int timerid);
  Q_INVOKABLE QString productInfo(const QString& key);
  Q_INVOKABLE quint32 sdkVersion();
  Q_INVOKABLE void setPlatformVersion(int version);
  Q_INVOKABLE void setTemplate(bool is);
  Q_INVOKABLE bool isTemplate();
  // The script's bytes for the host.
  Q_INVOKABLE void send(KsBinaryStream* msg);

  bool iconic() const;
  bool visible() const;

  QList<QWidget*> addonWindows() const override;
  DuiWidget* addonPanel() const override { return panel.data(); }
  const QObject* scriptInterface() const override { return this; }

  KsJsAddon* const addon;
  std::unique_ptr<QScriptEngine> engine;
  QPointer<DuiWidget> panel;
  QPointer<DuiFrameWindow> frameWindow;
  QPointer<DuiDialog> dialog;
  QMap<QString, QPointer<QObject>> objectCache;  // per-add-on proxies by name, children of the add-on
  bool profiling { false };
  QPointer<QWidget> channelWindow;
  int proVersion { 0 };
  bool isTemplateAddon { false };
  IAddonReceiver* receiver { nullptr };
  QList<QPointer<DuiFrameWindow>> extraWindows;  // made by createWindowEx; they die with the add-on

 signals:
  void visibleChanged(bool visible);
  void selectedTabChanged(int index);
  void messageArrived(KsBinaryStream* msg);

 protected:
  void timerEvent(QTimerEvent* event) override;

 private:
  struct ScriptTimer {
    QScriptValue thisObject;
    QScriptValue function;
    bool repeat { false };
  };

  int startScriptTimer(bool repeat);
  bool clearScriptTimer(int timerId, bool repeat);

  QTimer m_repeatingTimer;  // startTimer's
  QHash<int, ScriptTimer> m_scriptTimers;  // setTimeout's and setInterval's, by timer id
};
