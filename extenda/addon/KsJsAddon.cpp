/*
 * Drives one script add-on through its engine: init() publishes the host objects as script
 * globals, parseToc() reads the file list from the package's toc, setScript() evaluates each file
 * in turn, and start() and stop() call the script functions main and unload. Each evaluation and
 * each call made here ends in reportUncaughtException(), which logs and clears what the script
 * left. The add-on's state lives in the KsSysObjectProxy d, which is also the Sys object scripts
 * see; the window and panel builders keep their results there. panelFillers(), shared by all
 * instances, decides which add-on holds a host panel.
 */
#include "addon/KsJsAddon.h"

#include "KsAddonLog.h"
#include "addon/IAddonReceiver.h"
#include "addon/KsAddonStartReport.h"
#include "addon/KsSysObjectProxy.h"
#include "addonmanager/KsAddonHelper.h"
#include "addonmanager/KsAddonMemCache.h"
#include "component/HostInterfaces.h"
#include "component/KsServiceRoot.h"
#include "ksutility/KsOpenUrl.h"
#include "script/KsAddonLevelScriptObjectProxy.h"
#include "script/KsScriptObjectManager.h"
#include "script/KsScriptTypes.h"
#include "script/KsScriptWrap.h"
#include "scriptproxy/KsLoggerScriptObjectProxy.h"
#include "scriptproxy/KsUtilityScriptObjectProxy.h"
#include "uiforge/DuiXmlUI.h"
#include "uiforge/KSXmlDocument.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsObject>
#include <QMetaMethod>
#include <QPointer>
#include <QWidget>

#include <climits>

namespace {

// Launch types passed to composeParam; an appType of 0 picks one of these from the application's
// name (see launchApplication).
constexpr int kLaunchInAddonFolder = 2;
constexpr int kLaunchLibrary = 5;
// The one add-on whose starts are not sent to the statistics library.
const QString kBuiltInAddonId = QStringLiteral("20");

// stop() writes no profile when this comes back empty.
QString profilingFolder() { return KsAddonHelper::namedFolder(QStringLiteral("profiling")); }

// The add-ons that have filled a registered panel; the panel of one that still runs is not
// another's to fill.
QList<QPointer<KsJsAddon>>& panelFillers() {
  // Holds QPointer entries, so a deleted add-on reads as null; createWidget prunes those before
  // appending, and fillerOf skips released ones.
  static QList<QPointer<KsJsAddon>> fillers;
  return fillers;
}

// Where an exception was thrown: its own line when it has one.
int lineOf(const QScriptValue& exception, int fallback) {
  // A missing or non-numeric lineNumber converts to 0, which falls back to the engine's own line.
  const int line = exception.property(QStringLiteral("lineNumber")).toInt32();
  return line > 0 ? line : fallback;
}

}  // namespace

// d is built first because it creates the engine that the next two lines use; the id is stored on
// the engine as a dynamic property.
KsJsAddon::KsJsAddon(const QString& id, QObject* parent) : KsAddon(id, parent), d(std::make_unique<KsSysObjectProxy>(this)) {
  d->engine->setProperty("AddonId", id);
  KsScriptWrap::setScope(d->engine.get(), d.get());
}

KsJsAddon::~KsJsAddon() {
  // If deletion happens while script code is running, the evaluation is told to stop so it does
  // not carry on once control returns to the engine.
  if (d->engine->isEvaluating()) d->engine->abortEvaluation();
  // Built-in add-ons keep their cache entry.
  if (!isBuildIn()) KsAddonHelper::deleteAddonCache(addonPath());
  // Windows are closed before they are deleted, so their close handling runs first.
  if (d->dialog) d->dialog->close();
  if (d->frameWindow) d->frameWindow->close();
  // Every window of the add-on goes with it: none may outlive the application object.
  delete d->dialog.data();
  delete d->frameWindow.data();
  // Entries whose window is already gone are null QPointers, and deleting null does nothing.
  for (const QPointer<DuiFrameWindow>& window : d->extraWindows) delete window.data();
  clearPanel();
  // The cloned per-add-on proxies are children of this add-on (see getObject), so clearing the
  // cache only forgets them; they are deleted with the add-on.
  d->objectCache.clear();
  // What its script did last is logged before its engine goes.
  KsScriptWrap::finishRefusals(d->engine.get());
  // The engine is reset here explicitly, after the windows, panel and refusal log that still refer
  // to it.
  d->engine.reset();
}

// Nothing it put in the host's widget outlives it there.
void KsJsAddon::clearPanel() {
  // Unless another add-on has filled it since this one was released.
  const KsJsAddon* filler = fillerOf(d->panel);
  // Example: add-on A filled the panel and was released, then B filled it; fillerOf returns B, so
  // A's destructor leaves B's items alone. If nobody refilled it, fillerOf returns null because
  // released fillers are skipped, and A clears its own items.
  if (!d->panel || (filler != nullptr && filler != this)) return;
  // Only children that are QGraphicsObjects are gathered; plain QGraphicsItems are left in place.
  QList<QPointer<QGraphicsObject>> items;
  for (QGraphicsItem* item : d->panel->childItems()) {
    if (QGraphicsObject* object = item->toGraphicsObject()) items << object;
  }
  // Deleting one may delete another that is its child object.
  for (const QPointer<QGraphicsObject>& item : items) delete item.data();
}

QScriptEngine* KsJsAddon::engine() const { return d->engine.get(); }

bool KsJsAddon::isRunningScript() const { return d->engine->isEvaluating(); }

void KsJsAddon::abortScripts() { d->engine->abortEvaluation(); }

void KsJsAddon::init() {
  // Exceptions thrown by script handlers of signals are routed to on_signalHandlerException, which
  // logs each one once.
  connect(d->engine.get(), &QScriptEngine::signalHandlerException, this, &KsJsAddon::on_signalHandlerException);
  const comptr<IVeyoChannelWindow> host =
      KsServiceRoot::queryService<IVeyoChannelWindow>(kChannelServiceName, IVeyoChannelWindow_UUID);
  // Without the host service or its window, channelWindow stays null: windows are then built
  // without a parent, and iconic and visible read false.
  if (QWidget* window = host ? host->channelWindow() : nullptr) {
    d->channelWindow = window;
    // Queued, so the Sys object's visibleChanged reaches scripts from the event loop rather than
    // inside the window's own state change; a failed connect is only logged.
    if (!QObject::connect(window, SIGNAL(visibleChanged(bool)), d.get(), SIGNAL(visibleChanged(bool)),
                          Qt::QueuedConnection)) {
      ADDON_LOG(1, QStringLiteral("the channel window has no visibleChanged(bool)"));
    }
  }
  // QtOwnership means the engine never deletes these objects: d is owned by this add-on, the
  // logger is a shared instance and the Utility proxy is parented to this add-on.
  addGlobalObject("Sys", d.get(), QScriptEngine::QtOwnership);
  addGlobalObject("Logger", KsLoggerScriptObjectProxy::instance(), QScriptEngine::QtOwnership);
  addGlobalObject("Utility", new KsUtilityScriptObjectProxy(addonPath(), addonId(), this), QScriptEngine::QtOwnership);
  d->engine->setProperty("AddonPath", addonPath());
}

// Returns false, leaving scripts untouched, when the toc cannot be read or parsed; on success it
// appends the texts found under xmltoc/toc/scripts to whatever scripts already holds.
bool KsJsAddon::parseToc(QStringList& scripts) {
  QByteArray bytes;
  if (!KsAddonMemCache::instance()->getAddonFile(addonPath(), addonId(), QStringLiteral("toc"), isBuildIn(), &bytes)) {
    ADDON_LOG(1, QStringLiteral("read addon toc file failed! ") + addonPath());
    return false;
  }
  KSXmlDocument toc;
  if (!toc.loadFromString(bytes)) {
    ADDON_LOG(1, QStringLiteral("load addon toc file failed! ") + addonPath());
    return false;
  }
  scripts += toc.childTexts(QStringLiteral("xmltoc/toc/scripts"));
  toc.hasElement(QStringLiteral("xmltoc/toc/addonType"));  // looked up, not used
  // Script types are registered here, after the toc has loaded and before setScript evaluates
  // anything.
  initScriptSupport();
  d->engine->setProperty("AddonVersion", version());
  return true;
}

void KsJsAddon::initScriptSupport() { initScriptTypes(d->engine.get()); }

void KsJsAddon::setScript(const QString& path, const QStringList& files) {
  for (const QString& file : files) {
    QByteArray bytes;
    // A file that fails to load is logged and skipped; the files after it still run.
    if (!loadScipt(path, file, bytes)) {
      ADDON_LOG(1, QStringLiteral("load script ") + file + QStringLiteral(" failed!"));
      continue;
    }
    addScriptCode(path + file, QString::fromUtf8(bytes));
    // Stopping here keeps later files from running in an add-on that is already released.
    if (isReleased()) return;  // its own code removed it
  }
}

bool KsJsAddon::loadScipt(const QString& path, const QString& file, QByteArray& out) {
  QString innerName = file;
  innerName.replace(QLatin1Char('/'), QLatin1Char('\\'));
  return KsAddonMemCache::instance()->getAddonFile(path, addonId(), innerName, isBuildIn(), &out);
}

void KsJsAddon::addScriptCode(const QString& fileName, const QString& code) {
  d->engine->evaluate(code, fileName, 1);
  reportUncaughtException(fileName);
}

void KsJsAddon::reportUncaughtException(const QString& fileName) {
  QScriptEngine* engine = d->engine.get();
  // Refusals queued during the evaluation are logged first, whether or not anything was thrown.
  KsScriptWrap::logPendingRefusals(engine);
  if (!engine->hasUncaughtException()) return;
  const QScriptValue exception = engine->uncaughtException();
  // An add-on removed by its own call was stopped on purpose, which is no fault of its script; a
  // refusal, or an error a handler reported, was logged where it arose.
  if (!isReleased() && !KsScriptWrap::isLogged(exception)) {
    const QScriptValue thrownIn = exception.property(QStringLiteral("fileName"));
    ADDON_LOG(1, QStringLiteral("[Script exception] addonId:%1 file:%2 line:%3 %4")
                     .arg(addonId(), thrownIn.isString() ? thrownIn.toString() : fileName)
                     .arg(lineOf(exception, engine->uncaughtExceptionLineNumber()))
                     .arg(exception.toString()));
  }
  // Cleared whether or not it was logged, so the next evaluation does not see this exception.
  engine->clearExceptions();
}

bool KsJsAddon::start() {
  // Without a global main function the add-on does not start and nothing is reported.
  if (!ruleCheck()) return false;
  QElapsedTimer timer;
  timer.start();
  // An exception thrown in main is logged and cleared; start still returns true.
  callScript(QStringLiteral("main"));
  // The elapsed time covers only main, not the loading and evaluation of the script files.
  const auto elapsed = static_cast<quint32>(timer.elapsed());
  // toUInt yields 0 for an id that is not a number, so such an add-on is reported as id 0.
  if (addonId() != kBuiltInAddonId) KsAddonStartReport::send(addonId().toUInt(), elapsed, version());
  return true;
}

bool KsJsAddon::stop() {
  // unload runs even when profiling is off; callScript skips it silently when the script has none.
  callScript(QStringLiteral("unload"));
  const QString folder = profilingFolder();
  if (!d->profiling || folder.isEmpty()) return true;
  // The current time in milliseconds names the profile, giving folder/<id>/<ms>.js.
  const QString ms = QString::number(QDateTime::currentMSecsSinceEpoch());
  const QString addonFolder = folder + addonId() + QLatin1Char('/');
  QDir().mkpath(addonFolder);
  stopProfiling(addonFolder, ms);
  QFile list(folder + QStringLiteral("list.js"));
  // One setTimeout line per profile is appended to list.js, each loading
  // ../profiling/<id>/<ms>.js; it is written even when the engine had no profiler and that file is
  // empty.
  if (list.open(QIODevice::WriteOnly | QIODevice::Append)) {
    list.write(QStringLiteral("setTimeout(function() {window.InspectorBackend.addCPUProfile(JSON.parse(window."
                              "InspectorBackend.getFile('../profiling/%1/%2.js')));}, 100);\n")
                   .arg(addonId(), ms)
                   .toUtf8());
  }
  return true;
}

bool KsJsAddon::ruleCheck() {
  const QScriptValue main = d->engine->globalObject().property(QStringLiteral("main"));
  // main must exist and be a function: an invalid, undefined, null or non-function value fails the
  // check.
  if (!main.isValid() || main.isNull() || !main.isFunction()) {
    ADDON_LOG(1, QStringLiteral("no main function in script!"));
    return false;
  }
  return true;
}

void KsJsAddon::callScript(const QString& name) { callScript(name, {}); }

void KsJsAddon::callScript(const QString& name, const QList<QScriptValue>& args) {
  const QScriptValue global = d->engine->globalObject();
  QScriptValue function = global.property(name);
  // A name that is not a function is skipped silently, with nothing reported.
  if (!function.isFunction()) return;
  // Called with the global object as this.
  function.call(global, args);
  reportUncaughtException(name);
}

// Offered on purpose: the members its own class declares serve the script (KsScriptWrap).
void KsJsAddon::addGlobalObject(const char* name, QObject* object, QScriptEngine::ValueOwnership ownership) {
  setScriptGlobal(d->engine.get(), name, KsScriptWrap::offeredObject(d->engine.get(), object, ownership));
}

// The add-on's windows and the host widget of its panel, wrapped as their owner says.
void KsJsAddon::setGlobal(const char* name, QObject* object) {
  setScriptGlobal(d->engine.get(), name, KsScriptWrap::reachedObject(d->engine.get(), object));
}

QObject* KsJsAddon::getObject(const QString& name) {
  // Per-add-on clones are cached by name, so asking twice returns the same clone; shared proxies
  // are not cached and come from the manager each time.
  if (QObject* cached = d->objectCache.value(name)) return cached;
  KsScriptObjectProxy* proxy = getScriptObjectManager()->getObject(name);
  if (proxy == nullptr) return nullptr;
  // Proxies reserved for built-in add-ons are refused to the others, with a log line.
  if (KsScriptObjectProxy::isForBuiltInOnly(proxy) && !isBuildIn()) {
    ADDON_LOG(1, QStringLiteral("addonId:%1 is not built in and may not have ").arg(addonId()) + name);
    return nullptr;
  }
  auto* perAddon = qobject_cast<KsAddonLevelScriptObjectProxy*>(proxy);
  // Shared proxies are handed out as they are; only add-on-level ones are cloned.
  if (perAddon == nullptr || !perAddon->isAddonLevel()) return proxy;
  // The clone is made for this add-on's numeric id, parented to this add-on so it is deleted with
  // it, and registered with the original through addClone.
  KsAddonLevelScriptObjectProxy* clone = perAddon->clone(addonId().toUInt());
  if (clone == nullptr) return nullptr;
  clone->setParent(this);
  perAddon->addClone(clone);
  d->objectCache.insert(name, clone);
  return clone;
}

QObject* KsJsAddon::getSignalOwner(const QStringList& parts, int kind) {
  // Only kind 0 with at least three parts resolves: the first and last parts are dropped and the
  // middle is joined with dots, so [a, b, c, sig] asks getObject for b.c.
  if (kind != 0 || parts.size() < 3) return nullptr;
  return getObject(parts.mid(1, parts.size() - 2).join(QLatin1Char('.')));
}

bool KsJsAddon::connectOneScriptSlot(QObject* sender, const QString& signalName, QScriptValue& function) {
  if (sender == nullptr) return false;
  const QMetaObject* meta = sender->metaObject();
  // The sender is never wrapped, so nothing else has told the engine the objects its signals pass.
  KsScriptWrap::registerObjectTypesOf(d->engine.get(), meta);
  // Only the methods the sender's most derived class declares are searched (from methodOffset),
  // not inherited ones; the first signal with a matching name wins, so an overload after it is
  // never connected.
  for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
    const QMetaMethod method = meta->method(i);
    if (method.methodType() != QMetaMethod::Signal || QString::fromLatin1(method.name()) != signalName) continue;
    // QSIGNAL_CODE prefixes the signature as the SIGNAL() macro would, giving for example
    // 2clicked(bool).
    const QByteArray signal = QByteArray::number(QSIGNAL_CODE) + method.methodSignature();
    const QScriptValue handler =
        KsScriptWrap::hasPlainArguments(method) ? function : KsScriptWrap::guardedHandler(d->engine.get(), function);
    return qScriptConnect(sender, signal.constData(), QScriptValue(), handler);
  }
  return false;
}

DuiFrameWindow* KsJsAddon::buildWindow(const QString& xml, QWidget* parent) {
  DuiFrameWindow* frame = DuiXmlUI::createFromFile(xml, parent);
  if (frame == nullptr) ADDON_LOG(1, QStringLiteral("frame is null."));
  return frame;
}

bool KsJsAddon::createWindow(const QString& xml) {
  ADDON_LOG(1, QStringLiteral("xml=") + xml + QStringLiteral(" begin"));
  // One main window per add-on; a second call fails and keeps the first.
  if (d->frameWindow) {
    ADDON_LOG(1, QStringLiteral("framewindow already created!"));
    return false;
  }
  // Parented to the host's channel window when there is one.
  DuiFrameWindow* frame = buildWindow(xml, d->channelWindow.data());
  if (frame == nullptr) return false;
  // Stored before it is published as Window, so the destructor deletes it even if the script never
  // uses it.
  d->frameWindow = frame;
  setGlobal("Window", frame);
  ADDON_LOG(1, QStringLiteral("xml=") + xml + QStringLiteral(" end"));
  return true;
}

QObject* KsJsAddon::createWindowEx(const QString& xml, bool withoutParent) {
  ADDON_LOG(1, QStringLiteral("xml=") + xml + QStringLiteral(" begin"));
  DuiFrameWindow* frame = buildWindow(xml, withoutParent ? nullptr : d->channelWindow.data());
  if (frame == nullptr) return nullptr;
  // Entries whose windows were already deleted are pruned here, so the list does not keep growing
  // with null pointers.
  d->extraWindows.removeAll(nullptr);
  d->extraWindows.append(frame);
  // Its only way to free a window made without a parent is to delete it.
  KsScriptWrap::adopt(d->engine.get(), frame);
  ADDON_LOG(1, QStringLiteral("xml=") + xml + QStringLiteral(" end"));
  // Unlike createWindow, any number of these can be made, no global is set, and the frame goes
  // straight back to the script.
  return frame;
}

bool KsJsAddon::createDialog(const QString& xml) {
  ADDON_LOG(1, QStringLiteral("xml=") + xml + QStringLiteral(" begin"));
  if (d->dialog) {
    ADDON_LOG(1, QStringLiteral("Dialog already created!"));
    return false;
  }
  DuiFrameWindow* frame = buildWindow(xml, d->channelWindow.data());
  if (frame == nullptr) return false;
  // XML that builds a frame but not a DuiDialog has that frame closed and deleted at once, leaving
  // d->dialog unset.
  auto* dialog = qobject_cast<DuiDialog*>(frame);
  if (dialog == nullptr) {
    frame->close();
    delete frame;
    ADDON_LOG(1, xml + QStringLiteral("is not dialog xml"));
    return false;
  }
  d->dialog = dialog;
  setGlobal("Dialog", dialog);
  ADDON_LOG(1, QStringLiteral("xml=") + xml + QStringLiteral(" end"));
  return true;
}

bool KsJsAddon::createWidget(const QString& xml, const QString& parentName) {
  ADDON_LOG(1, QStringLiteral("xml=") + xml + QStringLiteral(" begin"));
  // One panel per add-on; a second call fails.
  if (d->panel) {
    ADDON_LOG(1, QStringLiteral("embeded widget already created!"));
    return false;
  }
  // parentName is resolved by the script object manager; an unknown name fails.
  DuiWidget* widget = getScriptObjectManager()->getScriptUIParent(parentName);
  if (widget == nullptr) {
    ADDON_LOG(1, QStringLiteral("widget is null."));
    return false;
  }
  const KsJsAddon* filler = fillerOf(widget);
  // Another running add-on already fills this widget: the call is refused, logged through the
  // script context when a script made it and to the add-on log otherwise.
  if (filler != nullptr && filler != this) {
    const QString why = KsScriptWrap::notTheAddons(QStringLiteral("%1 holds the panel of add-on %2").arg(parentName, filler->addonId()));
    if (d->context() != nullptr) {
      KsScriptWrap::logRefusal(d->context(), why);
    } else {
      ADDON_LOG(1, QStringLiteral("addonId:%1 ").arg(addonId()) + why);
    }
    return false;
  }
  // The host's widget keeps what it has unless the panel's XML builds.
  if (!DuiXmlUI::replaceChildren(xml, widget)) {
    ADDON_LOG(1, QStringLiteral("widget xml ") + xml + QStringLiteral(" built nothing"));
    return false;
  }
  // What the add-on puts in its panel stays inside it.
  widget->setFlag(QGraphicsItem::ItemClipsChildrenToShape);
  // Deleted add-ons are pruned before this one is added.
  panelFillers().removeAll(nullptr);
  panelFillers().append(this);
  d->panel = widget;
  setGlobal("Panel", widget);
  ADDON_LOG(1, QStringLiteral("xml=") + xml + QStringLiteral(" end"));
  return true;
}

const KsJsAddon* KsJsAddon::fillerOf(const DuiWidget* widget) {
  if (widget == nullptr) return nullptr;
  for (const QPointer<KsJsAddon>& filler : panelFillers()) {
    // Released add-ons are ignored, so a removed add-on still waiting for deletion no longer holds
    // its panel.
    if (filler && !filler->isReleased() && filler->d->panel == widget) return filler.data();
  }
  return nullptr;
}

void KsJsAddon::launchApplication(const QString& virtualIp, const QString& application, const QString& cmdLine,
                                  int appType) {
  // appType 0 chooses by name: foo.dll gives kLaunchLibrary and anything else
  // kLaunchInAddonFolder; a non-zero appType is used as it is.
  const int type = appType != 0 ? appType
                                : (application.endsWith(QLatin1String(".dll")) ? kLaunchLibrary : kLaunchInAddonFolder);
  QString path;
  if (type == kLaunchInAddonFolder) {
    // The application must be a file of the add-on's own folder.
    const QString folder = QDir::cleanPath(addonPath()) + QLatin1Char('/');
    path = QDir::cleanPath(folder + QString(application).replace(QLatin1Char('\\'), QLatin1Char('/')));
    // With addonPath /a/b, ..\x.exe cleans to /a/x.exe, which lacks the /a/b/ prefix and is
    // refused, while sub\x.exe becomes /a/b/sub/x.exe and passes.
    if (!path.startsWith(folder)) {
      ADDON_LOG(1, QStringLiteral("launch refused, %1 is not inside the add-on folder %2").arg(application, folder));
      return;
    }
  } else {
    // Every other type runs a fixed program from the program folder; the application is passed in
    // the parameter instead.
    path = KsAddonHelper::programPath() + QStringLiteral("veyoexternal");
  }
  const comptr<ksComponentBase> component = KsServiceRoot::component(kOpConnectionName);
  if (!component) {
    ADDON_LOG(1, QStringLiteral("no connection component for a launch"));
    return;
  }
  const comptr<IKSOpConnection> connection = component.query<IKSOpConnection>(IKSOpConnection_UUID);
  // A component without the connection interface ends the launch silently.
  if (!connection) return;
  connection->setAddonId(addonId().toUInt());
  // cmdLine is appended, unchanged, after the parameter the connection composes.
  const QString param = connection->composeParam(type, application, addonPath(), d->proVersion, d->isTemplateAddon) + cmdLine;
  const comptr<IVeyoAuthentication> account =
      KsServiceRoot::queryService<IVeyoAuthentication>(kCommonServiceName, IVeyoAuthentication_UUID);
  // uid is 0 when no authentication service is found.
  const quint32 uid = account ? account->getMyUid() : 0;
  const QString vip = connection->composeVirtualIp(virtualIp, uid, version(), param);
  connection->setVirtualIp(vip);
  connection->setPath(path);
  connection->setParam(param);
  ADDON_LOG(1, QStringLiteral("vIp=") + vip + QStringLiteral(" path") + path + QStringLiteral(" cmdLine=") + cmdLine);
}

bool KsJsAddon::openUrl(const QString& url) {
  if (KsUtility::system::openUrl(url)) return true;
  ADDON_LOG(1, QStringLiteral("addonId:%1 cannot open %2: only http and https pages open").arg(addonId(), url));
  return false;
}

// False without a channel window; otherwise the window's iconic property, which also reads false
// when unset.
bool KsJsAddon::iconicByWindow() { return d->channelWindow && d->channelWindow->property("iconic").toBool(); }

bool KsJsAddon::visibleByWindow() { return d->channelWindow && d->channelWindow->property("visible").toBool(); }

void KsJsAddon::collectGarbage() { d->engine->collectGarbage(); }

void KsJsAddon::setProfiling(bool profiling) { d->profiling = profiling; }

// QtScript's engine has no profiler: with it these calls do nothing.
void KsJsAddon::startProfiling() {
  if (d->engine->metaObject()->indexOfMethod("startProfiling(QString)") < 0) return;
  QMetaObject::invokeMethod(d->engine.get(), "startProfiling", Q_ARG(QString, addonName()));
}

void KsJsAddon::stopProfiling(const QString& path, const QString& uid) {
  QFile file(path + uid + QStringLiteral(".js"));
  // The file is created and truncated even when the engine cannot write a profile, so it may stay
  // empty; a file that will not open ends the call.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
  if (d->engine->metaObject()->indexOfMethod("stopProfiling(QString,QString,QIODevice*)") >= 0) {
    QMetaObject::invokeMethod(d->engine.get(), "stopProfiling", Q_ARG(QString, addonName()), Q_ARG(QString, uid),
                              Q_ARG(QIODevice*, &file));
  }
}

bool KsJsAddon::send(const char* data, uint length) {
  // Null data with a non-zero length, or a length beyond int range, is refused; null data with
  // length 0 delivers an empty array.
  if ((data == nullptr && length > 0) || length > static_cast<uint>(INT_MAX)) return false;
  // d->deliver emits messageArrived with a stream over these bytes.
  d->deliver(QByteArray(data, static_cast<int>(length)));
  return true;
}

void KsJsAddon::onRecvFromJS(const QByteArray& data) {
  // Dropped when no receiver has been set.
  if (d->receiver) d->receiver->receive(addonId().toUInt(), data);
}

void KsJsAddon::setReceiver(IAddonReceiver* receiver) { d->receiver = receiver; }

void KsJsAddon::setTemplate(bool isTemplate) { d->isTemplateAddon = isTemplate; }

bool KsJsAddon::isTemplate() const { return d->isTemplateAddon; }

void KsJsAddon::setProVersion(int proVersion) { d->proVersion = proVersion; }

void KsJsAddon::_setBuildIn(bool builtIn) {
  KsAddon::_setBuildIn(builtIn);
  // Also stored on the engine as its isBuildin property.
  d->engine->setProperty("isBuildin", builtIn);
}

// Logged as any script error, with where it was thrown, once: the handler that ran this one, and
// the script that emitted the signal, see the same exception again.
void KsJsAddon::on_signalHandlerException(const QScriptValue& exception) {
  // Queued refusals are logged before the exception itself.
  KsScriptWrap::logPendingRefusals(d->engine.get());
  if (KsScriptWrap::isLogged(exception)) return;
  ADDON_LOG(1, QStringLiteral("[Script exception in a signal handler] addonId:%1 name:%2 file:%3 line:%4 %5")
                   .arg(addonId(), addonName(), exception.property(QStringLiteral("fileName")).toString())
                   .arg(exception.property(QStringLiteral("lineNumber")).toInt32())
                   .arg(exception.toString()));
  // Marked so that reportUncaughtException, seeing the same exception later, does not log it
  // again.
  KsScriptWrap::markLogged(exception);
}
