// Objects inside the values a script is handed: a variant a host method returns, a list or map of
// them, a variant inside a variant, a signal's argument, a widget's dynamic property. Whatever the
// object's class (one this test alone makes, Qt's own scene and view), the script holds a stand-in
// that reads but does not change what is not the add-on's, and the host's objects stay as they
// were; QtScript's own search functions, above the value prototypes, are gone.

#include "support/LateThing.h"
#include "support/ScriptAddonFixture.h"
#include "uiforge/DuiFrameWindow.h"
#include "uiforge/DuiLabelWidget.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPointer>

#include <functional>
#include <memory>

using namespace extenda_test;

namespace {

// A class the engine is told nothing about.
class HostThing : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString mood READ mood WRITE setMood)

 public:
  int pokes { 0 };
  QString mood() const { return m_mood; }
  void setMood(const QString& mood) { m_mood = mood; }
  Q_INVOKABLE void poke() { ++pokes; }

 private:
  QString m_mood { QStringLiteral("calm") };
};

// Classes of a host's signal arguments: one Qt knows before a handler is connected, one never
// registered with Qt.
class KnownThing : public HostThing {
  Q_OBJECT
};

class UnregisteredThing : public HostThing {
  Q_OBJECT
};

// A host object whose signals a handler is connected to by name, not reached by the script.
class ThingSender : public QObject {
  Q_OBJECT

 signals:
  void handedKnown(KnownThing* thing);
  void handedUnregistered(UnregisteredThing* thing);
};

// What the host offers the add-on: members that hand out its other objects inside values.
class HostOffer : public QObject {
  Q_OBJECT

 public:
  HostThing* thing { nullptr };
  QGraphicsScene* scene { nullptr };
  QGraphicsView* view { nullptr };

  Q_INVOKABLE QVariant thingValue() const { return QVariant::fromValue(thing); }
  Q_INVOKABLE QVariant sceneValue() const { return QVariant::fromValue(scene); }
  Q_INVOKABLE QVariant viewValue() const { return QVariant::fromValue(view); }
  Q_INVOKABLE QVariant wrappedThing() const { return QVariant::fromValue(QVariant::fromValue(thing)); }
  Q_INVOKABLE QVariantList all() const { return {QVariant::fromValue(thing), QVariant::fromValue(scene), QVariant::fromValue(view)}; }
  Q_INVOKABLE QVariantMap named() const {
    return {{QStringLiteral("thing"), QVariant::fromValue(thing)},
            {QStringLiteral("inner"), QVariantList {QVariant::fromValue(view)}}};
  }

 signals:
  void handed(LateThing* thing);
  void handedValue(const QVariant& value);
  void handedList(const QVariantList& values);
};

// Each use of an object, by its name in the script: what a script may not do to the host's objects,
// and what it may.
const char kUses[] = R"(
function uses(o, name) {
  var seen = [];
  function refused(use) {
    try { use(); seen.push('allowed'); } catch (e) { seen.push(/it is not the add-on's/.test(e.message) ? 'refused' : 'error ' + e); }
  }
  seen.push(String(o.objectName));
  if (name == 'thing') {
    refused(function() { o.poke(); });
    refused(function() { o.mood = 'angry'; });
    seen.push(o.mood);
  } else if (name == 'scene') {
    refused(function() { o.clear(); });
  } else {
    refused(function() { o.hide(); });
  }
  refused(function() { o.objectName = 'renamed'; });
  refused(function() { o.deleteLater(); });
  return seen.join();
}
)";

QString expectedUses(const QString& name) {
  if (name == QLatin1String("thing")) return QStringLiteral("thing,refused,refused,calm,refused,refused");
  return name + QStringLiteral(",refused,refused,refused");
}

class ObjectsInValuesTest : public ScriptAddonFixture {
 protected:
  void SetUp() override {
    ScriptAddonFixture::SetUp();
    thing.setObjectName(QStringLiteral("thing"));
    scene = new QGraphicsScene(&hostWindow);
    scene->setObjectName(QStringLiteral("scene"));
    sceneItem = new DuiLabelWidget;
    scene->addItem(sceneItem);
    view = new QGraphicsView(scene, &hostWindow);
    view->setObjectName(QStringLiteral("view"));
    offer.thing = &thing;
    offer.scene = scene;
    offer.view = view;
    addon = make(30001, QByteArray("function main() {}\n") + kUses);
    ASSERT_TRUE(addon);
    addon->addGlobalObject("Host", &offer, QScriptEngine::QtOwnership);
  }

  void expectHostUnchanged() {
    EXPECT_EQ(thing.pokes, 0);
    EXPECT_EQ(thing.mood(), QStringLiteral("calm"));
    EXPECT_EQ(thing.objectName(), QStringLiteral("thing"));
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->objectName(), QStringLiteral("scene"));
    EXPECT_TRUE(sceneItem);
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->isHidden());
    EXPECT_EQ(view->objectName(), QStringLiteral("view"));
  }

  QWidget hostWindow;
  HostThing thing;
  QPointer<QGraphicsScene> scene;
  QPointer<DuiLabelWidget> sceneItem;
  QPointer<QGraphicsView> view;
  HostOffer offer;
  AddonPtr addon;
};

TEST_F(ObjectsInValuesTest, ObjectsAHostMethodReturnsInsideValuesAreStandIns) {
  struct Case {
    const char* expression;
    const char* name;
  };
  const Case cases[] = {
      {"Host.thingValue()", "thing"},
      {"Host.sceneValue()", "scene"},
      {"Host.viewValue()", "view"},
      {"Host.wrappedThing()", "thing"},
      {"Host.all()[0]", "thing"},
      {"Host.all()[1]", "scene"},
      {"Host.all()[2]", "view"},
      {"Host.named().thing", "thing"},
      {"Host.named().inner[0]", "view"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(addon.get(), QStringLiteral("uses(%1, '%2')").arg(QLatin1String(c.expression), QLatin1String(c.name))).toString(),
              expectedUses(QLatin1String(c.name)))
        << c.expression;
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  expectHostUnchanged();
}

TEST_F(ObjectsInValuesTest, ObjectsInSignalArgumentsReachHandlersAsStandIns) {
  LateThing* const lateThing = makeLateThing(QStringLiteral("thing"));
  const std::unique_ptr<QObject> late(objectOf(lateThing));
  // Whatever ran before in this program: the path of a type unknown as the handler is connected.
  ASSERT_EQ(QMetaType::type("LateThing*"), 0);
  run(addon.get(),
      "Host.handed.connect(function(t) { Recorder.record(uses(t, 'thing')); });"
      "Host.handedValue.connect(function(v) { Recorder.record(uses(v, 'scene')); });"
      "function listed(list) { Recorder.record(uses(list[0], 'thing') + ';' + uses(list[1], 'view')); }"
      "Host.handedList.connect(listed);");
  // Known to Qt only now that the handlers are connected, as a host may make it.
  registerLateThing();
  emit offer.handed(lateThing);
  emit offer.handedValue(QVariant::fromValue(scene.data()));
  emit offer.handedList({QVariant::fromValue(&thing), QVariant::fromValue(view.data())});
  EXPECT_EQ(recorder.values,
            (QVariantList {expectedUses(QStringLiteral("thing")), expectedUses(QStringLiteral("scene")),
                           expectedUses(QStringLiteral("thing")) + QLatin1Char(';') + expectedUses(QStringLiteral("view"))}));
  // Disconnected, the handler hears nothing more.
  recorder.values.clear();
  run(addon.get(), "Host.handedList.disconnect(listed)");
  emit offer.handedList({QVariant::fromValue(&thing), QVariant::fromValue(view.data())});
  EXPECT_EQ(recorder.values, QVariantList());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  expectHostUnchanged();
  EXPECT_EQ(late->property("pokes"), QVariant(0));
  EXPECT_EQ(late->property("mood"), QVariant(QStringLiteral("calm")));
  EXPECT_EQ(late->objectName(), QStringLiteral("thing"));
}

TEST_F(ObjectsInValuesTest, AHandlerConnectedByNameGetsStandInsWhateverTheEngineKnewOfTheTypes) {
  qRegisterMetaType<KnownThing*>();
  ThingSender sender;
  KnownThing known;
  UnregisteredThing unregistered;
  known.setObjectName(QStringLiteral("thing"));
  unregistered.setObjectName(QStringLiteral("thing"));
  run(addon.get(), "function onThing(t) { Recorder.record(uses(t, 'thing')); }");
  QScriptValue handler = addon->engine()->globalObject().property(QStringLiteral("onThing"));
  struct Case {
    const char* signal;
    std::function<void()> emitIt;
  };
  const Case cases[] = {
      {"handedKnown", [&] { emit sender.handedKnown(&known); }},
      // Qt learns of the type from the signal's own meta-object as the connection asks.
      {"handedUnregistered", [&] { emit sender.handedUnregistered(&unregistered); }},
  };
  for (const Case& c : cases) {
    recorder.values.clear();
    ASSERT_TRUE(addon->connectOneScriptSlot(&sender, QLatin1String(c.signal), handler)) << c.signal;
    c.emitIt();
    EXPECT_EQ(recorder.values, QVariantList {expectedUses(QStringLiteral("thing"))}) << c.signal;
  }
  for (const HostThing* one : std::initializer_list<const HostThing*> {&known, &unregistered}) {
    EXPECT_EQ(one->pokes, 0);
    EXPECT_EQ(one->mood(), QStringLiteral("calm"));
    EXPECT_EQ(one->objectName(), QStringLiteral("thing"));
  }
}

TEST_F(ObjectsInValuesTest, AWidgetsDynamicPropertyHoldingAnObjectGivesAStandIn) {
  DuiFrameWindow window;
  auto* label = new DuiLabelWidget(window.rootWidget());
  label->setParent(window.rootWidget());
  label->setObjectName(QStringLiteral("hostLabel"));
  label->setProperty("ownerThing", QVariant::fromValue(&thing));
  addon->addGlobalObject("HostWindow", &window, QScriptEngine::QtOwnership);
  EXPECT_EQ(run(addon.get(), "uses(HostWindow.rootWidget().findChild('hostLabel').ownerThing, 'thing')").toString(),
            expectedUses(QStringLiteral("thing")));
  expectHostUnchanged();
}

TEST_F(ObjectsInValuesTest, QtScriptsOwnSearchesAreNotReachableAboveAValuePrototype) {
  EXPECT_EQ(run(addon.get(), "var qt = Object.getPrototypeOf(Object.getPrototypeOf(Point(0, 0)));"
                             " typeof qt.findChild + ',' + typeof qt.findChildren")
                .toString(),
            QStringLiteral("undefined,undefined"));
  // The stand-ins' own search still works, and finds widgets only.
  EXPECT_EQ(run(addon.get(), "var w = new Widget(null); var c = new LabelWidget(w); c.objectName = 'c';"
                             " w.findChildren().length + ',' + (w.findChild('c') === c)")
                .toString(),
            QStringLiteral("1,true"));
}

}  // namespace

#include "ObjectsInValuesTest.moc"
