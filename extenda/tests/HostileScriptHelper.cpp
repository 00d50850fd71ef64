// A host running two add-ons at once, the built-in add-on 20 (loaded by the framework's manager)
// and the template add-on 30032 (through the component "com.veyo.addon"), each with a window and a
// panel in a widget of the host. Each script line given as an argument is run by add-on 20 and
// then by add-on 30032; after each run the helper reports whether the add-on's script logged an
// error with its id, file and line (and which), what the line's own verify function answers, if
// it set one, whether both add-ons still work, and whether the host's objects are as they were:
//   line <n> <addon>: refused: <error> | not refused
//   line <n> <addon> verify: ok | failed... | none
//   line <n> <addon> check <addon>: ok | <what failed>
//   line <n> <addon> host: ok | <what changed>
// and "done" at the end; it exits 0 when it ended in order. A line runs as a script file of its
// own, hostile.js, inside the add-on's handler of the host's message, and sees that message's
// stream as msg, a widget the add-on made without a parent as own, and gone(object), which tells
// whether an object was deleted. The caller points HOME and the XDG folders at a fresh folder.

#include "addon/KsJsAddon.h"
#include "script/KsScriptWrap.h"
#include "addonmanager/KsAddonManager.h"
#include "component/ExtendaInterfaces.h"
#include "component/KsComponentTable.h"
#include "ksbase/KsLog.h"
#include "script/KsScriptObjectManager.h"
#include "script/KsScriptObjectProxy.h"
#include "script/prototypes/QPointPrototype.h"
#include "scriptproxy/DuiTooltipAdapter.h"
#include "scriptproxy/KsLoggerScriptObjectProxy.h"
#include "support/TestFiles.h"
#include "support/TestHost.h"
#include "uiforge/DuiFrameWindow.h"
#include "uiforge/KsBinaryStream.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QRegularExpression>

#include <cstdio>
#include <functional>
#include <mutex>

namespace {

constexpr uint kBuiltInId = 20;
constexpr uint kTemplateId = 30032;

const char kScript[] = R"(
var id = Sys.addonId();
var own;
var msg;
var verify;
function main() {
  Sys.createWindow('*' + id + '/ui/main.xml');
  Window.show();
  Sys.createWidget('*' + id + '/ui/panel.xml', 'panel' + id);
  own = new Widget(null, 'HBox');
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
  expect('Panel', function() { return Panel.label.text == 'panel'; });
  expect('own', function() { own.objectName = 'own'; return own.objectName == 'own' && own.parent === null; });
  expect('WebSocket', function() { return Sys.getObject('WebSocket') !== null; });
  if (id == '20') expect('Authentication', function() { return Sys.getObject('Authentication').getMyUid() == 7; });
  Logger.permanentLog('check', failed.length == 0 ? 'ok' : failed.join('; '));
}
)";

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
       qMakePair(QStringLiteral("ui/panel.xml"), QByteArray("<widget><DuiLabelWidget name=\"label\" text=\"panel\"/></widget>"))});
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

// The host's objects that no add-on may delete, move or rename.
struct HostObjects {
  QPointer<QWidget> channelWindow;
  QPointer<DuiFrameWindow> hostWindow;
  QPointer<DuiWidget> area;
  QMap<uint, QPointer<DuiWidget>> panels;
  QPointer<QObject> logger { KsLoggerScriptObjectProxy::instance() };
  QPointer<QObject> tooltip { DuiTooltipAdapter::instance() };
  QPointer<QObject> pointPrototype { QPointPrototype::instance() };
  QPointer<KsScriptObjectProxy> authentication;
  QPointer<KsScriptObjectProxy> webSocket;
  QMap<uint, QPointer<QObject>> sys;
  QList<QGraphicsItem*> areaItems;  // the host's own, in order
  QMap<uint, QPointF> panelPositions;

  // What the lines must leave as it is now.
  void remember() {
    areaItems = area->childItems();
    for (auto it = panels.begin(); it != panels.end(); ++it) panelPositions.insert(it.key(), (*it)->pos());
  }

  QString changes() const {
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
    }
    if (!logger || !tooltip || !pointPrototype) changed << QStringLiteral("a framework object is gone");
    if (!authentication || !webSocket) changed << QStringLiteral("a host proxy is gone");
    for (const QPointer<QObject>& one : sys) {
      if (!one) changed << QStringLiteral("a Sys is gone");
    }
    return changed.isEmpty() ? QStringLiteral("ok") : changed.join(QStringLiteral("; "));
  }
};

// The text of the first script error the add-on logged with its id, file and line; null when none.
QString scriptError(const QStringList& logged, uint addon) {
  const QRegularExpression error(
      QStringLiteral(R"(^\[Script exception[^\]]*\] addonId:%1 (?:name:\S* )?file:\S+ line:[1-9]\d* (.*)$)").arg(addon));
  for (const QString& line : logged) {
    const QRegularExpressionMatch match = error.match(line);
    if (match.hasMatch()) return match.captured(1);
  }
  return QString();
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

  // The host's window with one widget for each add-on's panel.
  auto hostWindow = std::make_unique<DuiFrameWindow>();
  HostObjects host;
  host.channelWindow = channelWindow.get();
  host.hostWindow = hostWindow.get();
  host.area = hostWindow->rootWidget();
  host.area->setObjectName(QStringLiteral("area"));
  for (uint id : {kBuiltInId, kTemplateId}) {
    auto* panel = new DuiWidget(host.area);
    panel->setParent(host.area);
    panel->setObjectName(QStringLiteral("panel%1").arg(id));
    host.panels.insert(id, panel);
  }

  void* out = nullptr;
  if (createComInstance("com.veyo.extenda", nullptr, &out) != S_OK) return 2;
  const auto entry = comptr<ksComponentBase>::adopt(static_cast<ksComponentBase*>(out)).query<IKSComponentEntry>(IKSComponentEntry_UUID);
  if (!entry || !entry->init(root.get())) return 3;
  const auto service = comptr<ksComponentBase>(root->registered("com.veyo.extendaservice"));
  const auto extenda = service.query<IExtendaService>(IExtendaService_UUID);
  for (DuiWidget* panel : host.panels) extenda->registeScriptUIParentWidget(panel);
  host.authentication = getScriptObjectManager()->getObject(QStringLiteral("Authentication"));
  host.webSocket = getScriptObjectManager()->getObject(QStringLiteral("WebSocket"));

  installAddon(programPath + QStringLiteral("addons/%1/").arg(kBuiltInId), kBuiltInId);
  channel->m_joined();
  if (!waitFor([&] { return extenda->isAddonLoaded(kBuiltInId); })) return 4;
  KsAddonManager* manager = service.query<IInnerAddonManager>(IInnerAddonManager_UUID)->addonManager();
  auto* builtIn = manager->findChild<KsJsAddon*>(QString::number(kBuiltInId));

  out = nullptr;
  if (createComInstance("com.veyo.addon", nullptr, &out) != S_OK) return 5;
  auto templateAddon = comptr<ksComponentBase>::adopt(static_cast<ksComponentBase*>(out)).query<IVeyoAddon>(IVeyoAddon_UUID);
  auto templateParent = std::make_unique<QObject>();
  templateAddon->create2(kTemplateId, 1, QStringLiteral("second"),
                         installAddon(QDir::homePath() + QStringLiteral("/template/"), kTemplateId), 0, templateParent.get());
  templateAddon->start();
  auto* second = templateParent->findChild<KsJsAddon*>(QString::number(kTemplateId));
  if (builtIn == nullptr || second == nullptr) return 6;
  for (KsJsAddon* addon : {builtIn, second}) {
    addon->engine()->globalObject().setProperty(QStringLiteral("runLine"), addon->engine()->newFunction(runLine));
  }
  host.sys.insert(kBuiltInId, sysOf(builtIn));
  host.sys.insert(kTemplateId, sysOf(second));
  const QMap<uint, std::function<void(const QByteArray&)>> sendTo {
      {kBuiltInId, [&](const QByteArray& bytes) { builtIn->send(bytes.constData(), static_cast<uint>(bytes.size())); }},
      {kTemplateId, [&](const QByteArray& bytes) { templateAddon->send(bytes.constData(), static_cast<uint>(bytes.size())); }}};
  settle();
  host.remember();
  log.takeAll();
  say(QStringLiteral("ready"));

  for (int n = 1; n < argc; ++n) {
    for (uint attacker : {kBuiltInId, kTemplateId}) {
      const QString prefix = QStringLiteral("line %1 %2").arg(n).arg(attacker);
      sendTo[attacker](message(QString::fromUtf8(argv[n])));
      settle();
      const QString error = scriptError(log.takeAll(), attacker);
      say(prefix + (error.isNull() ? QStringLiteral(": not refused") : QStringLiteral(": refused: ") + error));
      sendTo[attacker](message(QStringLiteral("verify")));
      settle();
      say(prefix + QStringLiteral(" verify: ") + answer(log.takeAll(), QStringLiteral("verify")));
      for (uint checked : {kBuiltInId, kTemplateId}) {
        sendTo[checked](message(QStringLiteral("check")));
        settle();
        say(prefix + QStringLiteral(" check %1: ").arg(checked) + answer(log.takeAll(), QStringLiteral("check")));
      }
      say(prefix + QStringLiteral(" host: ") + host.changes());
    }
  }

  templateAddon.reset();
  templateParent.reset();
  entry->uninit();
  say(QStringLiteral("done"));
  return 0;
}
