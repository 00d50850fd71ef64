#pragma once
// The private part of a script add-on, which is at the same time the script object "Sys": the
// add-on's script engine, its windows and panel, its per-add-on objects, the host's channel window
// and the host's receiver of its bytes. Owned by its KsJsAddon; user-interface thread.

#include "uiforge/DuiDialog.h"
#include "uiforge/DuiFrameWindow.h"
#include "uiforge/DuiWidget.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QScriptable>
#include <QString>

#include <memory>

class IAddonReceiver;
class KsBinaryStream;
class KsJsAddon;
class QScriptEngine;

class KsSysObjectProxy : public QObject, public QScriptable {
  Q_OBJECT

 public:
  explicit KsSysObjectProxy(KsJsAddon* addon);
  ~KsSysObjectProxy() override;

  // Hands the host's bytes to the script as a stream that lives while the signal runs.
  void deliver(const QByteArray& bytes);

  // The script's bytes for the host.
  Q_INVOKABLE void send(KsBinaryStream* msg);

  KsJsAddon* const addon;
  std::unique_ptr<QScriptEngine> engine;
  QPointer<DuiWidget> panel;
  QPointer<DuiFrameWindow> frameWindow;
  QPointer<DuiDialog> dialog;
  QMap<QString, QPointer<QObject>> objectCache;  // per-add-on proxies by name, children of the add-on
  bool profiling { false };
  QPointer<QWidget> channelWindow;
  int proVersion { 0 };
  bool isTemplate { false };
  IAddonReceiver* receiver { nullptr };
  QList<QPointer<DuiFrameWindow>> extraWindows;  // made by createWindowEx; they die with the add-on

 signals:
  void visibleChanged(bool visible);
  void messageArrived(KsBinaryStream* msg);
};
