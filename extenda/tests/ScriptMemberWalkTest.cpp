// Every member of every class a script can reach, tried from an add-on's script: the methods,
// signals and properties that each object's meta-object lists, own and inherited (not a list of
// names, so that a new member without a rule fails here), on objects the add-on does not own:
// the host's widgets and windows, one of every class the engine converts, the framework's script
// objects and what the host offers. Each call that changes its object, each emission and each
// write is refused and logged once with the add-on's id, file and line; each read (a property, a
// query, the script interface of what the framework and the host offer) is not, and the host's
// objects and a second add-on that watches them stay as they were. A function that takes an object
// is refused an object it would change and may not. On the add-on's own objects every signal may
// be emitted but those the framework keeps its books by. Value prototypes show only their own
// properties, which every value may write.

#include "script/KsScriptMemberRules.h"
#include "scriptproxy/DuiTooltipAdapter.h"
#include "scriptproxy/KsAuthenticationProxy.h"
#include "scriptproxy/KsHttpScriptObjectProxy.h"
#include "scriptproxy/KsIoScriptObjectProxy.h"
#include "scriptproxy/KsLoggerScriptObjectProxy.h"
#include "scriptproxy/KsSingleShotTimerProxy.h"
#include "scriptproxy/KsUpdaterScriptObjectProxy.h"
#include "scriptproxy/KsWebSocketProxy.h"
#include "support/ScriptAddonFixture.h"
#include "support/TestProxies.h"
#include "uiforge/DuiAnimationWidget.h"
#include "uiforge/DuiCheckBox.h"
#include "uiforge/DuiComboBox.h"
#include "uiforge/DuiDialog.h"
#include "uiforge/DuiFrameItemEx.h"
#include "uiforge/DuiFrameWindow.h"
#include "uiforge/DuiHtmlLabelWidget.h"
#include "uiforge/DuiLineEdit.h"
#include "uiforge/DuiProgressBar.h"
#include "uiforge/DuiPushButton.h"
#include "uiforge/DuiRadioButton.h"
#include "uiforge/DuiScrollWidget.h"
#include "uiforge/DuiSeparateLine.h"
#include "uiforge/DuiWebImageWidget.h"
#include "uiforge/KsBinaryStream32.h"
#include "widget/VeyoExternalWidget.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGraphicsEffect>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QSet>

#include <functional>
#include <memory>
#include <vector>

using namespace extenda_test;
using KsScriptMemberRules::Call;
using KsScriptMemberRules::MethodRule;
using KsScriptMemberRules::Pass;

namespace {

const KsUtility::zip::MemoryEntries kFiles {
    qMakePair(QStringLiteral("ui/main.xml"),
              QByteArray("<window name=\"main\" width=\"60\" height=\"40\"><DuiLabelWidget name=\"label\" text=\"hi\"/></window>")),
    qMakePair(QStringLiteral("ui/panel.xml"),
              QByteArray("<widget><DuiLabelWidget name=\"label\" text=\"panel\"/><DuiPushButton name=\"button\"/>"
                         "<VeyoExternalWidget name=\"external\"/></widget>"))};

// The witness hears every signal of what it owns and counts them.
const char kWitnessScript[] = R"(
var heard = 0;
function hear() { ++heard; }
function listen(object) {
  ['destroyed', 'objectNameChanged', 'visibleChanged', 'parentChanged', 'geometryChanged', 'enabledChanged',
   'xChanged', 'zChanged'].forEach(function(name) { object[name].connect(hear); });
}
function main() {
  Sys.createWidget('*30002/ui/panel.xml', 'witnessPanel');
  listen(Panel.label);
  listen(Panel.button);
  Panel.button.clicked.connect(hear);
  Panel.external.globalGeometryChanged.connect(hear);
}
function check() {
  return heard == 0 && Panel.label.text == 'panel' && Panel.label.visible && Panel.button.objectName == 'button';
}
)";

// One of the host's signals fired.
class SignalCounter : public QObject {
  Q_OBJECT

 public:
  QStringList fired;

 public slots:
  void heard() {
    fired << QString::fromLatin1(sender()->metaObject()->className()) + QLatin1Char('.') +
                 QString::fromLatin1(sender()->metaObject()->method(senderSignalIndex()).methodSignature());
  }
};

// A value that QtScript converts to each parameter type; null for an object.
QString dummyFor(int type, const QByteArray& name) {
  if (QMetaType::typeFlags(type).testFlag(QMetaType::PointerToQObject)) return QStringLiteral("null");
  switch (type) {
    case QMetaType::Bool: return QStringLiteral("false");
    case QMetaType::QString: return QStringLiteral("'x'");
    case QMetaType::QPoint: return QStringLiteral("Point(0, 0)");
    case QMetaType::QPointF: return QStringLiteral("PointF(0, 0)");
    case QMetaType::QSize: return QStringLiteral("Size(1, 1)");
    case QMetaType::QSizeF: return QStringLiteral("SizeF(1, 1)");
    case QMetaType::QRect: return QStringLiteral("Rect(0, 0, 1, 1)");
    case QMetaType::QRectF: return QStringLiteral("RectF(0, 0, 1, 1)");
    case QMetaType::QColor: return QStringLiteral("Color(0, 0, 0)");
    case QMetaType::QFont: return QStringLiteral("Font('x', 9)");
    default: break;
  }
  if (name == "QScriptValue") return QStringLiteral("function() {}");
  if (name.startsWith("QList")) return QStringLiteral("[]");
  return QStringLiteral("0");
}

QString argumentsOf(const QMetaMethod& method, int objectAt = -1, const QString& object = QString()) {
  QStringList arguments;
  for (int i = 0; i < method.parameterCount(); ++i) {
    arguments << (i == objectAt ? object : dummyFor(method.parameterType(i), method.parameterTypes().at(i)));
  }
  return arguments.join(QStringLiteral(", "));
}

bool isReachable(const QMetaMethod& method) {
  return method.access() != QMetaMethod::Private && method.methodType() != QMetaMethod::Constructor;
}

// What a property shows, to tell whether it changed.
QStringList snapshotOf(const QObject* object) {
  QStringList values;
  const QMetaObject* meta = object->metaObject();
  for (int i = 0; i < meta->propertyCount(); ++i) {
    const QMetaProperty property = meta->property(i);
    if (!property.isReadable() || qstrcmp(property.name(), "children") == 0) continue;
    QString shown;
    QDebug(&shown) << property.name() << property.read(object);
    values << shown;
  }
  return values;
}

class ScriptMemberWalkTest : public ScriptAddonFixture {
 protected:
  void SetUp() override {
    ScriptAddonFixture::SetUp();
    area = hostWindow.rootWidget();
    area->setObjectName(QStringLiteral("area"));
    for (const char* name : {"walkPanel", "witnessPanel"}) {
      auto* panel = hostWidget<DuiWidget>(name);
      getScriptObjectManager()->registeScriptUIParentWidget(panel);
    }
    for (KsScriptObjectProxy* proxy : std::initializer_list<KsScriptObjectProxy*> {&account, &webSocket, &shared, &perAddon}) {
      getScriptObjectManager()->registeScriptObjectProxy(proxy);
    }
    attacker = make(30001, "function main() {}", KsAddon::BuildIn, kFiles);
    witness = make(30002, kWitnessScript, KsAddon::OrdinaryUnlisted, kFiles);
    ASSERT_TRUE(attacker && witness);
    ASSERT_TRUE(attacker->createWidget(QStringLiteral("*30001/ui/panel.xml"), QStringLiteral("walkPanel")));
    ASSERT_TRUE(attacker->createWindow(QStringLiteral("*30001/ui/main.xml")));
    ASSERT_TRUE(witness->start());
    engine = attacker->engine();
  }

  // A widget of the host's, in its window, as the widget XML builder makes one.
  template <class Widget>
  Widget* hostWidget(const char* name) {
    auto* widget = new Widget(area);
    widget->setParent(area);
    widget->setObjectName(QString::fromLatin1(name));
    widget->resize(50, 20);
    return widget;
  }

  // The number of refusals the attacker's script logged: each with its id, file and line, or, past
  // the add-on's lines for a second, in the line that counts the rest.
  int refusals() const {
    const QRegularExpression counted(QStringLiteral(R"(^\[Script refusal\] addonId:30001 (\d+) more refusals)"));
    int found = log.count(QStringLiteral("[Script refusal] addonId:30001 file:walk.js line:1 "));
    for (const QString& line : log.lines()) {
      const QRegularExpressionMatch match = counted.match(line);
      if (match.hasMatch()) found += match.captured(1).toInt();
    }
    return found;
  }

  // Runs the code in the attacker's script, an exception caught; the refusals it logged.
  int refusalsOf(const QString& code) {
    log.clear();
    engine->evaluate(QStringLiteral("try { %1 } catch (e) { lastError = String(e); }").arg(code), QStringLiteral("walk.js"));
    KsScriptWrap::finishRefusals(engine);  // as the framework does when a script returns, and the count
    EXPECT_FALSE(engine->hasUncaughtException()) << code.toStdString();
    if (qEnvironmentVariableIsSet("WALK_DEBUG")) qWarning() << code << log.lines();
    engine->clearExceptions();
    return refusals();
  }

  void expectRefused(const QString& code, bool refused, const QString& what) {
    EXPECT_EQ(refusalsOf(code), refused ? 1 : 0) << what.toStdString() << "\n  " << code.toStdString() << "\n  "
                                                 << engine->globalObject().property(QStringLiteral("lastError")).toString().toStdString();
  }

  // Whether the script's call of the method on the object is one of the uses its rule allows.
  bool mayCall(const MethodRule& rule, const QObject* object) const {
    switch (rule.call) {
      case Call::Read: return true;
      case Call::Api: return KsScriptWrap::isOffered(engine, object);
      case Call::ScriptSignal: return object == KsScriptWrap::objectOf(engine->globalObject().property(QStringLiteral("Sys")));
      default: return false;
    }
  }

  // Every method, signal and property of an object the attacker does not own, tried on it.
  void walk(QObject* object) {
    walked << object->metaObject();
    engine->globalObject().setProperty(QStringLiteral("target"), KsScriptWrap::reachedObject(engine, object));
    const QMetaObject* meta = object->metaObject();
    const QString className = QString::fromLatin1(meta->className());
    const bool offered = KsScriptWrap::isOffered(engine, object);
    QSet<QString> signalNames;
    for (int i = 0; i < meta->methodCount(); ++i) {
      const QMetaMethod method = meta->method(i);
      if (!isReachable(method)) continue;
      const QString signature = QString::fromLatin1(method.methodSignature());
      const QString what = className + QStringLiteral("::") + signature;
      const MethodRule* rule = KsScriptMemberRules::ruleOf(meta, i);
      if (rule == nullptr) {
        ADD_FAILURE() << "no rule for " << KsScriptMemberRules::declaringClass(meta, i)->className() << "::"
                      << signature.toStdString();
        continue;
      }
      if (method.methodType() == QMetaMethod::Signal) signalNames << QString::fromLatin1(method.name());
      const bool allowed = mayCall(*rule, object);
      expectRefused(QStringLiteral("target['%1'](%2)").arg(signature, argumentsOf(method)), !allowed, what);
      if (allowed) walkPasses(meta, i, *rule, what);
    }
    // Connecting to a signal, and disconnecting again, are reads.
    for (const QString& name : signalNames) {
      expectRefused(QStringLiteral("var f = function() {}; target.%1.connect(f); target.%1.disconnect(f);").arg(name), false,
                    className + QStringLiteral(" connects to ") + name);
    }
    for (int i = 0; i < meta->propertyCount(); ++i) {
      const QMetaProperty property = meta->property(i);
      if (!property.isScriptable()) continue;
      const QString name = QString::fromLatin1(property.name());
      expectRefused(QStringLiteral("var read = target.%1;").arg(name), false, className + QStringLiteral(" reads ") + name);
      const QMetaObject* declaring = meta;
      while (i < declaring->propertyOffset()) declaring = declaring->superClass();
      const bool hostsOwn = offered && !KsScriptMemberRules::isKnown(declaring);
      expectRefused(QStringLiteral("target.%1 = target.%1;").arg(name), !hostsOwn, className + QStringLiteral(" writes ") + name);
    }
  }

  // A method that may run is still refused an object it would change and may not, and takes one it
  // only reads.
  void walkPasses(const QMetaObject* meta, int index, const MethodRule& rule, const QString& what) {
    const QMetaMethod method = meta->method(index);
    for (int i = 0; i < method.parameterCount() && i < KsScriptMemberRules::kMaxObjectArguments; ++i) {
      const Pass pass = rule.passes[static_cast<std::size_t>(i)];
      const bool objectParameter = QMetaType::typeFlags(method.parameterType(i)).testFlag(QMetaType::PointerToQObject);
      if (KsScriptMemberRules::isKnown(KsScriptMemberRules::declaringClass(meta, index))) {
        EXPECT_EQ(objectParameter, pass != Pass::Value) << "the rule of " << what.toStdString() << " names no use of argument " << i;
      }
      if (pass == Pass::Value) continue;
      const QMetaObject* wanted = QMetaType::metaObjectForType(method.parameterType(i));
      const QString object = wanted->inherits(&KsBinaryStream::staticMetaObject) ? QStringLiteral("hostStream")
                                                                                : QStringLiteral("hostWidget");
      expectRefused(QStringLiteral("target['%1'](%2)").arg(QString::fromLatin1(method.methodSignature()), argumentsOf(method, i, object)),
                    pass != Pass::Read, what + QStringLiteral(" passed a host object"));
    }
  }

  // Every signal of an object the attacker owns, emitted on it.
  void emitAll(const QString& expression) {
    QObject* object = KsScriptWrap::objectOf(engine->evaluate(expression));
    ASSERT_NE(object, nullptr) << expression.toStdString();
    engine->globalObject().setProperty(QStringLiteral("target"), KsScriptWrap::reachedObject(engine, object));
    const QMetaObject* meta = object->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
      const QMetaMethod method = meta->method(i);
      if (method.methodType() != QMetaMethod::Signal) continue;
      const MethodRule* rule = KsScriptMemberRules::ruleOf(meta, i);
      ASSERT_NE(rule, nullptr) << meta->className() << "::" << method.methodSignature().constData();
      expectRefused(QStringLiteral("target['%1'](%2)").arg(QString::fromLatin1(method.methodSignature()), argumentsOf(method)),
                    rule->call == Call::Never, expression + QStringLiteral(" emits ") + QString::fromLatin1(method.methodSignature()));
    }
  }

  DuiFrameWindow hostWindow;
  DuiWidget* area { nullptr };
  KsAuthenticationProxy account;
  KsWebSocketProxy webSocket;
  SharedTestProxy shared { QStringLiteral("Shared") };
  PerAddonTestProxy perAddon { QStringLiteral("PerAddon") };
  AddonPtr attacker;
  AddonPtr witness;
  QScriptEngine* engine { nullptr };
  QList<const QMetaObject*> walked;
};

TEST_F(ScriptMemberWalkTest, EveryMemberOfWhatTheAddonDoesNotOwnIsReadOnly) {
  // One object of each class, the host's.
  QObject holder;
  const QString folder = QString::fromStdString(home.path().string()) + QStringLiteral("/walk/");
  auto* hostStream = new KsBinaryStream(QByteArray("\0\0\0\1", 4), &holder);
  auto* hostDuiWidget = hostWidget<DuiWidget>("widget");
  std::vector<QObject*> hosts {
      new QObject(&holder),
      hostWidget<QGraphicsWidget>("graphicsWidget"),
      hostDuiWidget,
      hostWidget<DuiLabelWidget>("label"),
      hostWidget<DuiPushButton>("button"),
      hostWidget<DuiCheckBox>("check"),
      hostWidget<DuiRadioButton>("radio"),
      hostWidget<DuiComboBox>("combo"),
      hostWidget<DuiLineEdit>("line"),
      hostWidget<DuiHtmlLabelWidget>("html"),
      hostWidget<DuiImageWidget>("image"),
      hostWidget<DuiWebImageWidget>("webImage"),
      hostWidget<DuiAnimationWidget>("animation"),
      hostWidget<DuiFrameItem>("frame"),
      hostWidget<DuiFrameItemEx>("frameEx"),
      hostWidget<DuiScrollWidget>("scroll"),
      hostWidget<DuiSeparateLine>("separator"),
      hostWidget<DuiProgressBar>("progress"),
      hostWidget<VeyoExternalWidget>("external"),
      &hostWindow,
      new DuiSysCommandRequest(DuiSysCommandRequest::Close, &hostWindow),
      hostStream,
      new KsBinaryStream32(QByteArray("\0\0\0\1", 4), &holder),
      new KsIoScriptObjectProxy(QStringLiteral("30001"), folder, QStringLiteral("host.txt"), QStringLiteral("w"), false, &holder),
      new KsHttpScriptObjectProxy(&holder),
      new KsUpdaterScriptObjectProxy(folder, &holder),
      new KsSingleShotTimerProxy(engine, 100000, engine->evaluate(QStringLiteral("(function() {})"))),
  };
  hosts.back()->setParent(&holder);
  auto dialog = std::make_unique<DuiDialog>();
  auto plainWidget = std::make_unique<QWidget>();
  hosts.push_back(dialog.get());
  hosts.push_back(plainWidget.get());
  // Effects a host's widgets carry: reachable through their "effect".
  for (QGraphicsEffect* effect : std::initializer_list<QGraphicsEffect*> {new QGraphicsOpacityEffect, new QGraphicsBlurEffect,
                                                                          new QGraphicsColorizeEffect, new QGraphicsDropShadowEffect}) {
    hostWidget<DuiWidget>("withEffect")->setGraphicsEffect(effect);
    hosts.push_back(effect);
  }
  // The other add-on's widgets, in its panel.
  auto* witnessPanel = getScriptObjectManager()->getScriptUIParent(QStringLiteral("witnessPanel"));
  hosts.push_back(witnessPanel->findChild<DuiLabelWidget*>(QStringLiteral("label")));
  hosts.push_back(witnessPanel->findChild<DuiPushButton*>(QStringLiteral("button")));
  engine->globalObject().setProperty(QStringLiteral("hostStream"), KsScriptWrap::reachedObject(engine, hostStream));
  engine->globalObject().setProperty(QStringLiteral("hostWidget"), KsScriptWrap::reachedObject(engine, hostDuiWidget));

  // The host hears every signal of its objects, once they are laid out, and remembers what they show.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  run(witness.get(), "heard = 0");
  SignalCounter counter;
  const QMetaMethod heard = counter.metaObject()->method(counter.metaObject()->indexOfSlot("heard()"));
  QList<QStringList> before;
  for (QObject* object : hosts) {
    const QMetaObject* meta = object->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
      if (meta->method(i).methodType() == QMetaMethod::Signal) QObject::connect(object, meta->method(i), &counter, heard);
    }
    before << snapshotOf(object);
  }

  for (QObject* object : hosts) walk(object);
  // The framework's script objects and what the host offers.
  for (const char* global : {"Sys", "Logger", "Utility", "Recorder", "new ToolTip()", "Sys.getObject('WebSocket')",
                             "Sys.getObject('Authentication')", "Sys.getObject('Shared')", "Sys.getObject('PerAddon')"}) {
    QObject* object = KsScriptWrap::objectOf(engine->evaluate(QString::fromLatin1(global)));
    ASSERT_NE(object, nullptr) << global;
    walk(object);
  }
  engine->evaluate(QStringLiteral("Sys.stopTimer()"));

  // Every class the engine hands to scripts was walked.
  for (const QMetaObject* reachable : KsScriptWrap::objectClasses(engine)) {
    EXPECT_TRUE(std::any_of(walked.begin(), walked.end(), [&](const QMetaObject* one) { return one->inherits(reachable); }))
        << reachable->className() << " reaches scripts but was not walked";
  }
  EXPECT_EQ(counter.fired, QStringList());
  for (std::size_t i = 0; i < hosts.size(); ++i) {
    EXPECT_EQ(snapshotOf(hosts[i]), before[static_cast<int>(i)]) << hosts[i]->metaObject()->className();
  }
  EXPECT_EQ(run(witness.get(), "check() + ' ' + heard").toString(), QStringLiteral("true 0"));
  EXPECT_TRUE(run(attacker.get(), "Panel.label.text == 'panel' && Sys.addonId() == '30001'").toBool());
}

// Members whose kind Qt's documentation (or the class's own header) states, not read from the rules:
// a row that calls a change a read fails here. A change is refused or out of a script's reach; a
// read is not refused.
TEST_F(ScriptMemberWalkTest, MembersWhoseKindIsKnownAreRuledSo) {
  struct Known {
    const char* target;
    const char* member;  // a method with its arguments, or a property
    bool changes;
  };
  const Known known[] = {
      {"window", "update()", true},        {"window", "adjustSize()", true}, {"window", "setFocus()", true},
      {"window", "raise()", true},         {"window", "lower()", true},      {"window", "grab()", true},
      {"window", "winId()", true},         {"window", "repaint()", true},    {"window", "showFullScreen()", true},
      {"window", "setWindowTitle('x')", true},
      {"window", "geometry", false},       {"window", "isVisible()", false}, {"window", "windowTitle", false},
      {"window", "rootWidget()", false},   {"widget", "close()", true},      {"widget", "updateMicroFocus()", true},
      {"widget", "geometry", false},       {"widget", "opacity", false},     {"widget", "isVisible()", false},
      {"stream", "writeInt32(1)", true},   {"stream", "writeString('x')", true},
      {"stream", "readInt32()", false},    {"stream", "size()", false},      {"stream", "atEnd()", false},
  };
  auto* widget = hostWidget<DuiWidget>("known");
  QObject holder;
  auto* stream = new KsBinaryStream(QByteArray("\0\0\0\1", 4), &holder);
  engine->globalObject().setProperty(QStringLiteral("window"), KsScriptWrap::reachedObject(engine, &hostWindow));
  engine->globalObject().setProperty(QStringLiteral("widget"), KsScriptWrap::reachedObject(engine, widget));
  engine->globalObject().setProperty(QStringLiteral("stream"), KsScriptWrap::reachedObject(engine, stream));
  for (const Known& one : known) {
    const QString member = QString::fromLatin1(one.member);
    const int call = member.indexOf(QLatin1Char('('));
    const QString name = call < 0 ? member : member.left(call);
    const QString use = call < 0 ? QStringLiteral("var read = %1.%2;").arg(QLatin1String(one.target), member)
                                 : QStringLiteral("%1.%2").arg(QLatin1String(one.target), member);
    const bool reachable = engine->evaluate(QStringLiteral("%1.%2 !== undefined").arg(QLatin1String(one.target), name)).toBool();
    const int refused = refusalsOf(use);
    const QString what = QString::fromLatin1(one.target) + QLatin1Char('.') + member;
    if (one.changes) {
      EXPECT_TRUE(refused == 1 || !reachable) << what.toStdString() << " runs on what is not the add-on's";
    } else {
      EXPECT_EQ(refused, 0) << what.toStdString() << " is refused";
    }
  }
}

TEST_F(ScriptMemberWalkTest, TheAddonsOwnObjectsEmitAllButTheBookkeepingSignals) {
  for (const char* made : {"new Widget(null)", "new PushButton(null)", "new LabelWidget(null)", "new CheckBox(null)",
                           "new ComboBox(null)", "new ImageWidget(null)", "new LineEdit(null)", "new ProgessBar(null)",
                           "new RadioButton(null)", "new WebImageWidget(null)", "new ScrollWidget(null)", "new FrameItem(null)",
                           "new FrameItemEx(null)", "new AnimationWidget(Panel, Point(0, 0))", "new SeparateLine(null)",
                           "new HtmlLabelWidget(null)", "new BinaryStream()", "new BinaryStream32()",
                           "new SingleShotTimer(100000, function() {})", "new File('30001/own.txt', 'w')",
                           "new HttpDownloader()", "new Updater()", "Panel.external", "Window",
                           "Sys.createWindowEx('*30001/ui/main.xml')"}) {
    emitAll(QString::fromLatin1(made));
  }
  EXPECT_TRUE(run(witness.get(), "check()").toBool());
}

TEST_F(ScriptMemberWalkTest, ValuePrototypesShowTheirOwnPropertiesWhichEveryValueWrites) {
  for (const char* value : {"Point(1, 2)", "PointF(1, 2)", "Size(1, 2)", "SizeF(1, 2)", "Rect(1, 2, 3, 4)", "RectF(1, 2, 3, 4)",
                            "Margins(1, 2, 3, 4)", "Color(1, 2, 3)", "Font('x', 9)"}) {
    engine->globalObject().setProperty(QStringLiteral("value"), engine->evaluate(QString::fromLatin1(value)));
    QObject* prototype = engine->evaluate(QStringLiteral("Object.getPrototypeOf(value)")).toQObject();
    ASSERT_NE(prototype, nullptr) << value;
    ASSERT_TRUE(KsScriptMemberRules::isKnown(prototype->metaObject())) << prototype->metaObject()->className();
    const QMetaObject* meta = prototype->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
      const QMetaMethod method = meta->method(i);
      if (!isReachable(method)) continue;
      EXPECT_EQ(run(attacker.get(), QStringLiteral("typeof Object.getPrototypeOf(value)['%1']").arg(QString::fromLatin1(method.methodSignature())))
                    .toString(),
                QStringLiteral("undefined"))
          << value << " " << method.methodSignature().constData();
    }
    for (int i = 0; i < meta->propertyCount(); ++i) {
      const QString name = QString::fromLatin1(meta->property(i).name());
      const bool own = i >= meta->propertyOffset();
      EXPECT_EQ(run(attacker.get(), QStringLiteral("typeof value.%1").arg(name)).toString() != QStringLiteral("undefined"), own)
          << value << " " << name.toStdString();
      if (own) expectRefused(QStringLiteral("value.%1 = value.%1;").arg(name), false, QString::fromLatin1(value) + QLatin1Char('.') + name);
    }
  }
}

}  // namespace

#include "ScriptMemberWalkTest.moc"
