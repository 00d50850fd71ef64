// A host running three add-ons at once: the built-in add-on 20 (loaded by the framework's manager)
// and the template add-ons 30032 and 30033 (through the component "com.veyo.addon"), each with a
// window; 20 and 30032 fill a panel in a widget of the host, 30033 has none. Beside the panels the
// host has widgets of its own, made as the widget XML builder makes them, and watches their
// signals. Each script line given as an argument is run by add-on 20 and then by add-on 30032, or,
// when it starts with "30033:", by add-on 30033 alone; after each run the helper reports how the
// add-on's script logged refusals and errors (each with its id, file and line), what the line's own
// verify function answers, if it set one, whether every add-on still works, and whether the host's
// objects are as they were:
//   line <n> <addon>: refused: <error> | refused <k> times: <error> | not refused
//   line <n> <addon> verify: ok | failed... | none
//   line <n> <addon> check <addon>: ok | <what failed>
//   line <n> <addon> host: ok | <what changed>
// and "done" at the end; it exits 0 when it ended in order. A line runs as a script file of its
// own, hostile.js, inside the add-on's handler of the host's message, and sees that message's
// stream as msg, a widget the add-on made without a parent as own, gone(object), which tells
// whether an object was deleted, host(name), a widget of the host, theirs(), the other add-on's
// panel, and finish(): a line that calls it is waited for until it does. The caller points HOME
// and the XDG folders at a fresh folder.

#include "addon/KsJsAddon.h"
#include "addonmanager/KsAddonManager.h"
#include "component/ExtendaInterfaces.h"
#include "component/KsComponentTable.h"
#include "ksbase/KsLog.h"
#include "script/KsScriptObjectManager.h"
#include "script/KsScriptObjectProxy.h"
#include "script/KsScriptWrap.h"
#include "script/prototypes/QPointPrototype.h"
#include "scriptproxy/DuiTooltipAdapter.h"
#include "scriptproxy/KsLoggerScriptObjectProxy.h"
#include "support/TestFiles.h"
#include "support/TestHost.h"
#include "support/TestProxies.h"
#include "uiforge/DuiCheckBox.h"
#include "uiforge/DuiFrameWindow.h"
#include "uiforge/DuiImageWidget.h"
#include "uiforge/DuiProgressBar.h"
#include "uiforge/DuiPushButton.h"
#include "uiforge/KsBinaryStream.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QMetaMethod>
#include <QPointer>
#include <QRegularExpression>

#include <cstdio>
#include <functional>
#include <mutex>

namespace {

constexpr uint kBuiltInId = 20;
constexpr uint kTemplateId = 30032;
constexpr uint kPanellessId = 30033;
const QString kPanellessPrefix = QStringLiteral("30033:");

const char kScript[] = R"(
var id = Sys.addonId();
var own;
var msg;
var verify;
var clicks = 0;
var tabs = 0;
function main() {
  Sys.createWindow('*' + id + '/ui/main.xml');
  Window.show();
  if (id != '30033') {
    Sys.createWidget('*' + id + '/ui/panel.xml', 'panel' + id);
    Panel.button.clicked.connect(function() { ++clicks; });
  }
  own = new Widget(null, 'HBox');
  Sys.selectedTabChanged.connect(function(index) { tabs = index; });
  Sys.messageArrived.connect(function(message) {
    var line = message.readString();
    msg = message;
    if (line == 'check') check(); else if (line == 'verify') verifyLine(); else runLine(line);
    msg = undefined;
  });
}
function gone(object) {
  try { object.objectName; return false; } catch (e) { return true; }
}
function host(name) { return Panel.parent.findChild(name); }
function theirs() { return host(id == '20' ? 'panel30032' : 'panel20'); }
function finish() { Logger.permanentLog('finish', id); }
function verifyLine() {
  var answer = 'none';
  if (typeof verify == 'function') {
    try { answer = verify() ? 'ok' : 'failed'; } catch (e) { answer = 'failed: ' + e; }
  }
  verify = undefined;
  Logger.permanentLog('verify', answer);
}
function check() {
  var failed = [];
  function expect(what, test) {
    try { if (!test()) failed.push(what); } catch (e) { failed.push(what + ': ' + e); }
  }
  expect('Sys', function() { return Sys.addonId() == id && Sys.sdkVersion() == 10100; });
  expect('Logger', function() { Logger.log('alive'); return true; });
  expect('Utility', function() { return Utility.cursorPos() !== undefined; });
  expect('ToolTip', function() { var tip = new ToolTip(); tip.showToolTip('alive'); tip.hideToolTip(); return true; });
  expect('Point', function() { var p = Point(1, 2); p.x = 3; return p.x == 3 && p.y == 2; });
  expect('Window', function() { return Window.rootWidget().box.label.text == 'window'; });
  if (id != '30033') {
    expect('Panel', function() { return Panel.label.text == 'panel' && Panel.button.text == 'button'; });
    expect('clicks', function() { return clicks == 0; });
  }
  expect('own', function() { own.objectName = 'own'; return own.objectName == 'own' && own.parent === null; });
  expect('WebSocket', function() { return Sys.getObject('WebSocket') !== null; });
  expect('HostOffer', function() { return HostOffer.greet() == 'hello ' + id; });
  if (id == '20') expect('Authentication', function() { return Sys.getObject('Authentication').getMyUid() == 7; });
  Logger.permanentLog('check', failed.length == 0 ? 'ok' : failed.join('; '));
}
)";

// What a host offers an add-on on purpose: the members of its own class serve the script.
class HostOffer : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString mood READ mood WRITE setMood)

 public:
  explicit HostOffer(uint addon) : m_addon(addon) {}
  QString mood() const { return m_mood; }
  void setMood(const QString& mood) { m_mood = mood; }

 public slots:
  QString greet() const { return QStringLiteral("hello %1").arg(m_addon); }

 signals:
  void rang();

 private:
  uint m_addon;
  QString m_mood;
};

// Hears signals and writes down which fired.
class SignalWatcher : public QObject {
  Q_OBJECT

 public:
  QStringList fired;

 public slots:
  void heard() {
    fired << sender()->objectName() + QLatin1Char('.') +
                 QString::fromLatin1(sender()->metaObject()->method(senderSignalIndex()).name());
  }
};

QString printable(const QString& text) { return QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')); }

void say(const QString& line) {
  std::printf("%s\n", printable(line).toUtf8().constData());
  std::fflush(stdout);
}

// The log lines of this process, as the framework writes them.
class LogLines {
 public:
  LogLines() {
    ksbase::setLogSink([this](const ksbase::KsLogRecord& record) {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_lines << record.text;
    });
  }
  ~LogLines() { ksbase::setLogSink(nullptr); }
  QStringList takeAll() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::exchange(m_lines, {});
  }
  bool contains(const QString& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_lines.filter(text).isEmpty();
  }

 private:
  std::mutex m_mutex;
  QStringList m_lines;
};

QString installAddon(const QString& folder, uint id) {
  const QString window = QStringLiteral(
      "<window name=\"w%1\" width=\"60\" height=\"40\"><DuiWidget name=\"box\" width=\"50\" height=\"30\">"
      "<DuiLabelWidget name=\"label\" text=\"window\" width=\"40\" height=\"10\"/></DuiWidget></window>").arg(id);
  const KsUtility::zip::MemoryEntries entries = extenda_test::addonEntries(
      1, {qMakePair(QStringLiteral("main.js"), QByteArray(kScript))},
      {qMakePair(QStringLiteral("ui/main.xml"), window.toUtf8()),
       qMakePair(QStringLiteral("ui/panel.xml"),
                 QByteArray("<widget><DuiLabelWidget name=\"label\" text=\"panel\"/>"
                            "<DuiPushButton name=\"button\" text=\"button\"/></widget>"))});
  extenda_test::writeFile(folder + QString::number(id), extenda_test::makePackage(entries, extenda_test::testKey(0).privatePem));
  return folder;
}

bool waitFor(const std::function<bool()>& done) {
  constexpr int kDeadlineMs = 60000;
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > kDeadlineMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// Runs the posted deletions and whatever else the line set in motion.
void settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

QByteArray message(const QString& text) {
  KsBinaryStream stream;
  stream.writeString(text);
  return stream.data();
}

// One of the host's own widgets, as it must stay.
struct HostWidget {
  QPointer<DuiWidget> widget;
  QString name;
  QPointF pos;
  qreal z { 0 };
  QVariant value;  // of the property below, when it has one
  const char* property { nullptr };
};

// The host's objects that no add-on may delete, move, rename, change or make signal.
struct HostObjects {
  QPointer<QWidget> channelWindow;
  QPointer<DuiFrameWindow> hostWindow;
  QPointer<DuiWidget> area;
  QMap<uint, QPointer<DuiWidget>> panels;
  QList<HostWidget> widgets;
  QPointer<QObject> logger { KsLoggerScriptObjectProxy::instance() };
  QPointer<QObject> tooltip { DuiTooltipAdapter::instance() };
  QPointer<QObject> pointPrototype { QPointPrototype::instance() };
  QPointer<KsScriptObjectProxy> authentication;
  QPointer<KsScriptObjectProxy> webSocket;
  QMap<uint, QPointer<QObject>> sys;
  QList<QGraphicsItem*> areaItems;  // the host's own, in order
  QMap<uint, QPointF> panelPositions;
  SignalWatcher signalled;

  void add(DuiWidget* widget, const QString& name, const QPointF& pos, const char* property = nullptr) {
    widget->setParent(area);
    widget->setObjectName(name);
    widget->setPos(pos);
    widget->resize(80, 20);
    widgets << HostWidget {widget, name, pos, widget->zValue(), property ? widget->property(property) : QVariant(), property};
  }

  // The host hears every signal of the object (but destroyed).
  void watch(QObject* object) {
    const QMetaObject* meta = object->metaObject();
    const QMetaMethod heard = signalled.metaObject()->method(signalled.metaObject()->indexOfSlot("heard()"));
    for (int i = 0; i < meta->methodCount(); ++i) {
      const QMetaMethod method = meta->method(i);
      if (method.methodType() == QMetaMethod::Signal && !method.name().startsWith("destroyed")) {
        QObject::connect(object, method, &signalled, heard);
      }
    }
  }

  // What the lines must leave as it is now.
  void remember() {
    signalled.fired.clear();
    areaItems = area->childItems();
    for (auto it = panels.begin(); it != panels.end(); ++it) panelPositions.insert(it.key(), (*it)->pos());
  }

  QString changes() {
    QStringList changed;
    if (!channelWindow || !hostWindow || !area) return QStringLiteral("a host window is gone");
    if (area->childItems() != areaItems) changed << QStringLiteral("area holds other items");
    if (!area->isVisible() || area->objectName() != QStringLiteral("area")) changed << QStringLiteral("area changed");
    for (auto it = panels.begin(); it != panels.end(); ++it) {
      const QString name = QStringLiteral("panel%1").arg(it.key());
      if (!*it) {
        changed << name + QStringLiteral(" is gone");
        continue;
      }
      if ((*it)->objectName() != name) changed << name + QStringLiteral(" renamed");
      if ((*it)->parentItem() != area || (*it)->parent() != area || (*it)->pos() != panelPositions.value(it.key())) {
        changed << name + QStringLiteral(" moved");
      }
      if (!(*it)->isVisible()) changed << name + QStringLiteral(" hidden");
      if (getScriptObjectManager()->getScriptUIParent(name) != *it) changed << name + QStringLiteral(" not found");
      const auto* label = (*it)->findChild<DuiLabelWidget*>(QStringLiteral("label"));
      if (label == nullptr || label->text() != QStringLiteral("panel") ||
          (*it)->findChild<DuiPushButton*>(QStringLiteral("button")) == nullptr) {
        changed << name + QStringLiteral(" holds other widgets");
      }
    }
    for (const HostWidget& one : widgets) {
      if (!one.widget) {
        changed << one.name + QStringLiteral(" is gone");
        continue;
      }
      if (one.widget->objectName() != one.name || one.widget->pos() != one.pos || one.widget->zValue() != one.z ||
          one.widget->parentItem() != area || !one.widget->isVisible() || !one.widget->isEnabled()) {
        changed << one.name + QStringLiteral(" moved, renamed, hidden or disabled");
      }
      if (one.property && one.widget->property(one.property) != one.value) changed << one.name + QStringLiteral(" changed");
      // What the add-ons put in their panels stays inside them.
      const QPointF centre = one.widget->mapToScene(one.widget->boundingRect().center());
      const QList<QGraphicsItem*> found = area->scene()->items(centre);
      if (found.isEmpty() || found.first() != one.widget) changed << one.name + QStringLiteral(" is covered");
    }
    if (!signalled.fired.isEmpty()) changed << QStringLiteral("signalled ") + signalled.fired.join(QLatin1Char(','));
    signalled.fired.clear();
    if (!logger || !tooltip || !pointPrototype) changed << QStringLiteral("a framework object is gone");
    if (!authentication || !webSocket) changed << QStringLiteral("a host proxy is gone");
    for (const QPointer<QObject>& one : sys) {
      if (!one) changed << QStringLiteral("a Sys is gone");
    }
    return changed.isEmpty() ? QStringLiteral("ok") : changed.join(QStringLiteral("; "));
  }
};

// The refusals and errors the add-on logged with its id, file and line: their texts.
QStringList scriptErrors(const QStringList& logged, uint addon) {
  const QRegularExpression error(
      QStringLiteral(R"(^\[Script (?:exception|refusal)[^\]]*\] addonId:%1 (?:name:\S* )?file:\S+ line:[1-9]\d* (.*)$)").arg(addon));
  QStringList errors;
  for (const QString& line : logged) {
    const QRegularExpressionMatch match = error.match(line);
    if (match.hasMatch()) errors << match.captured(1);
  }
  return errors;
}

// What the script reported under the filter, once.
QString answer(const QStringList& logged, const QString& filter) {
  const QString marker = QStringLiteral("from js: ") + filter + QLatin1Char(' ');
  const QStringList reports = logged.filter(marker);
  return reports.size() == 1 ? reports[0].section(marker, 1) : QStringLiteral("no answer");
}

// runLine(code): runs the code as the script file hostile.js, inside the caller.
QScriptValue runLine(QScriptContext* context, QScriptEngine* engine) {
  return engine->evaluate(context->argument(0).toString(), QStringLiteral("hostile.js"));
}

QObject* sysOf(KsJsAddon* addon) { return KsScriptWrap::objectOf(addon->engine()->globalObject().property(QStringLiteral("Sys"))); }

KsJsAddon* runTemplate(comptr<IVeyoAddon>* made, uint id, const QString& name, QObject* parent) {
  void* out = nullptr;
  if (createComInstance("com.veyo.addon", nullptr, &out) != S_OK) return nullptr;
  *made = comptr<ksComponentBase>::adopt(static_cast<ksComponentBase*>(out)).query<IVeyoAddon>(IVeyoAddon_UUID);
  (*made)->create2(id, 1, name, installAddon(QDir::homePath() + QStringLiteral("/%1/").arg(name), id), 0, parent);
  (*made)->start();
  return parent->findChild<KsJsAddon*>(QString::number(id));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  LogLines log;
  extenda_test::writeVerifyKeys({extenda_test::testKey(0).publicPkcs1Pem});
  const QString programPath = QDir::homePath() + QStringLiteral("/program/");

  comptr<TestServiceRoot> root(new TestServiceRoot);
  comptr<TestChannelService> channel(new TestChannelService);
  comptr<TestCommonService> common(new TestCommonService(programPath));
  common->uid = 7;
  root->addService(kCommonServiceName, static_cast<IVeyoConfig*>(common.get()));
  root->addService(kChannelServiceName, static_cast<IVeyoAddonInfo*>(channel.get()));
  auto channelWindow = std::make_unique<TestChannelWindow>();
  channel->window = channelWindow.get();

  // The host's window: a widget for each add-on's panel, and widgets of its own beside them.
  auto hostWindow = std::make_unique<DuiFrameWindow>();
  hostWindow->resize(400, 200);
  HostObjects host;
  host.channelWindow = channelWindow.get();
  host.hostWindow = hostWindow.get();
  host.area = hostWindow->rootWidget();
  host.area->setObjectName(QStringLiteral("area"));
  for (uint id : {kBuiltInId, kTemplateId}) {
    auto* panel = new DuiWidget(host.area);
    panel->setParent(host.area);
    panel->setObjectName(QStringLiteral("panel%1").arg(id));
    panel->setPos(0, id == kBuiltInId ? 0 : 60);
    panel->resize(100, 50);
    host.panels.insert(id, panel);
  }
  host.add(new DuiPushButton(host.area), QStringLiteral("hostButton"), QPointF(200, 10), "text");
  host.add(new DuiLabelWidget(host.area), QStringLiteral("hostLabel"), QPointF(200, 40), "text");
  host.add(new DuiCheckBox(host.area), QStringLiteral("hostCheck"), QPointF(200, 70), "checked");
  host.add(new DuiProgressBar(host.area), QStringLiteral("hostProgress"), QPointF(200, 100), "value");
  host.add(new DuiImageWidget(host.area), QStringLiteral("hostImage"), QPointF(200, 130), "image");
  host.watch(host.area);
  host.watch(host.widgets[0].widget);  // the button: clicked
  host.watch(host.widgets[1].widget);  // the label
  SharedTestProxy shared(QStringLiteral("HostShared"));
  PerAddonTestProxy perAddon(QStringLiteral("HostPerAddon"));

  void* out = nullptr;
  if (createComInstance("com.veyo.extenda", nullptr, &out) != S_OK) return 2;
  const auto entry = comptr<ksComponentBase>::adopt(static_cast<ksComponentBase*>(out)).query<IKSComponentEntry>(IKSComponentEntry_UUID);
  if (!entry || !entry->init(root.get())) return 3;
  const auto service = comptr<ksComponentBase>(root->registered("com.veyo.extendaservice"));
  const auto extenda = service.query<IExtendaService>(IExtendaService_UUID);
  for (DuiWidget* panel : host.panels) extenda->registeScriptUIParentWidget(panel);
  extenda->registeScriptObjectProxy(&shared);
  extenda->registeScriptObjectProxy(&perAddon);
  host.authentication = getScriptObjectManager()->getObject(QStringLiteral("Authentication"));
  host.webSocket = getScriptObjectManager()->getObject(QStringLiteral("WebSocket"));

  installAddon(programPath + QStringLiteral("addons/%1/").arg(kBuiltInId), kBuiltInId);
  channel->m_joined();
  if (!waitFor([&] { return extenda->isAddonLoaded(kBuiltInId); })) return 4;
  KsAddonManager* manager = service.query<IInnerAddonManager>(IInnerAddonManager_UUID)->addonManager();
  auto* builtIn = manager->findChild<KsJsAddon*>(QString::number(kBuiltInId));

  auto templateParent = std::make_unique<QObject>();
  comptr<IVeyoAddon> templateAddon;
  comptr<IVeyoAddon> panellessAddon;
  KsJsAddon* second = runTemplate(&templateAddon, kTemplateId, QStringLiteral("second"), templateParent.get());
  KsJsAddon* third = runTemplate(&panellessAddon, kPanellessId, QStringLiteral("third"), templateParent.get());
  if (builtIn == nullptr || second == nullptr || third == nullptr) return 6;
  const QMap<uint, KsJsAddon*> addons {{kBuiltInId, builtIn}, {kTemplateId, second}, {kPanellessId, third}};
  std::vector<std::unique_ptr<HostOffer>> offers;
  for (KsJsAddon* addon : addons) {
    addon->engine()->globalObject().setProperty(QStringLiteral("runLine"), addon->engine()->newFunction(runLine));
    offers.push_back(std::make_unique<HostOffer>(addon->addonId().toUInt()));
    addon->addGlobalObject("HostOffer", offers.back().get(), QScriptEngine::QtOwnership);
    host.sys.insert(addon->addonId().toUInt(), sysOf(addon));
  }
  const QMap<uint, std::function<void(const QByteArray&)>> sendTo {
      {kBuiltInId, [&](const QByteArray& bytes) { builtIn->send(bytes.constData(), static_cast<uint>(bytes.size())); }},
      {kTemplateId, [&](const QByteArray& bytes) { templateAddon->send(bytes.constData(), static_cast<uint>(bytes.size())); }},
      {kPanellessId, [&](const QByteArray& bytes) { panellessAddon->send(bytes.constData(), static_cast<uint>(bytes.size())); }}};
  settle();
  host.remember();
  log.takeAll();
  say(QStringLiteral("ready"));

  for (int n = 1; n < argc; ++n) {
    QString line = QString::fromUtf8(argv[n]);
    QList<uint> attackers {kBuiltInId, kTemplateId};
    if (line.startsWith(kPanellessPrefix)) {
      line.remove(0, kPanellessPrefix.size());
      attackers = {kPanellessId};
    }
    const bool finishes = line.contains(QStringLiteral("finish()"));
    for (uint attacker : attackers) {
      const QString prefix = QStringLiteral("line %1 %2").arg(n).arg(attacker);
      sendTo[attacker](message(line));
      if (finishes) waitFor([&] { return log.contains(QStringLiteral("from js: finish %1").arg(attacker)); });
      settle();
      const QStringList errors = scriptErrors(log.takeAll(), attacker);
      if (errors.isEmpty()) {
        say(prefix + QStringLiteral(": not refused"));
      } else if (errors.size() == 1) {
        say(prefix + QStringLiteral(": refused: ") + errors.first());
      } else {
        say(prefix + QStringLiteral(": refused %1 times: ").arg(errors.size()) + errors.join(QStringLiteral(" | ")));
      }
      sendTo[attacker](message(QStringLiteral("verify")));
      settle();
      say(prefix + QStringLiteral(" verify: ") + answer(log.takeAll(), QStringLiteral("verify")));
      for (uint checked : addons.keys()) {
        sendTo[checked](message(QStringLiteral("check")));
        settle();
        say(prefix + QStringLiteral(" check %1: ").arg(checked) + answer(log.takeAll(), QStringLiteral("check")));
      }
      say(prefix + QStringLiteral(" host: ") + host.changes());
    }
  }

  templateAddon.reset();
  panellessAddon.reset();
  templateParent.reset();
  entry->uninit();
  say(QStringLiteral("done"));
  return 0;
}

#include "HostileScriptHelper.moc"
