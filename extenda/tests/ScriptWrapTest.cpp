/*
 * Tests the guards the script wrapping puts on objects an add-on can reach: what a script may
 * delete, change or call, which children it may see, and where its widgets may move. They also
 * cover how streams and member signatures are handled. Each test makes add-ons through the
 * fixture's make, runs scripts with run and reads what handlers record from the shared recorder.
 * expectAnswers compares each result's text, including thrown errors, with the expected text.
 * HostWindow supplies a host window with a registered panel widget, and the small QObject classes
 * are host objects handed to scripts. runDeletions flushes deferred deletes so the effect of a
 * script's deleteLater can be checked at once.
 */
#include "support/ScriptAddonFixture.h"
#include "script/KsScriptClassMembers.h"
#include "support/TestProxies.h"
#include "uiforge/DuiFrameWindow.h"
#include "uiforge/DuiLabelWidget.h"
#include "uiforge/KsBinaryStream.h"

#include <QCoreApplication>
#include <QGraphicsScene>

#include <gtest/gtest.h>

#include <memory>

using namespace extenda_test;

namespace {

struct ScriptCase {
  const char* script;
  const char* expected;
};

// The host's window: in its root widget "area", the widget "hostPanel" registered for a panel, and
// the widget "sibling" beside it.
struct HostWindow {
  // Registers panel as a script UI parent under its objectName, hostPanel, the target name that
  // createWidget is given.
  HostWindow() {
    area->setObjectName(QStringLiteral("area"));
    panel->resize(70, 20);
    getScriptObjectManager()->registeScriptUIParentWidget(panel);
  }

  // Makes a named child of area, and setParent makes area its QObject parent whatever the
  // constructor set.
  DuiWidget* child(const char* name) {
    auto* widget = new DuiWidget(area);
    widget->setParent(area);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
  }

  // Declaration order matters: area is read from window, and panel and sibling are made in area,
  // so window has to be initialized first.
  DuiFrameWindow window;
  DuiWidget* area { window.rootWidget() };
  DuiWidget* panel { child("hostPanel") };
  DuiWidget* sibling { child("sibling") };
};

// A host proxy that hands out other objects: the host's object for built-in add-ons, and another
// add-on's Sys.
class HandingTestProxy : public KsScriptObjectProxy {
  Q_OBJECT

 public:
  // Keeps raw pointers, so both objects must outlive this proxy.
  HandingTestProxy(QObject* secret, QObject* otherSys) : m_secret(secret), m_otherSys(otherSys) {}
  QString fullName() override { return QStringLiteral("rich"); }
  Q_INVOKABLE QObject* secretObj() const { return m_secret; }
  Q_INVOKABLE QObject* otherSys() const { return m_otherSys; }

 private:
  QObject* m_secret;
  QObject* m_otherSys;
};

// A host's object whose signal hands its handlers one stream.
class StreamingHost : public QObject {
  Q_OBJECT

 signals:
  void streamed(KsBinaryStream* stream);
};

// A host's object with a method a script calls by its signature.
class CountingHost : public QObject {
  Q_OBJECT

 public:
  int count { 0 };
  // Each call adds by to count; the signature test counts its calls through this.
  Q_INVOKABLE void bump(int by) { count += by; }
};

class ScriptWrapTest : public ScriptAddonFixture {
 protected:
  // Compares each case's result as text, and reports the script of any case that fails.
  void expectAnswers(KsJsAddon* addon, std::initializer_list<ScriptCase> cases) {
    for (const ScriptCase& c : cases) {
      EXPECT_EQ(run(addon, QString::fromUtf8(c.script)).toString(), QString::fromUtf8(c.expected)) << c.script;
    }
  }

  // Delivers pending DeferredDelete events, so objects given deleteLater are gone before the next
  // check.
  static void runDeletions() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  // In-memory add-on files: main.xml makes a 60 by 40 window holding box and its label, and
  // panel.xml a widget holding one label.
  const KsUtility::zip::MemoryEntries files {
      qMakePair(QStringLiteral("ui/main.xml"),
                QByteArray("<window name=\"main\" width=\"60\" height=\"40\"><DuiWidget name=\"box\" width=\"50\" height=\"30\">"
                           "<DuiLabelWidget name=\"label\" text=\"hi\"/></DuiWidget></window>")),
      qMakePair(QStringLiteral("ui/panel.xml"), QByteArray("<widget><DuiLabelWidget name=\"label\" text=\"in panel\"/></widget>"))};
};

TEST_F(ScriptWrapTest, FrameworkObjectsCannotBeDeletedButWhatTheScriptMadeCan) {
  // Declared before the add-on so they outlive its engine.
  SharedTestProxy shared(QStringLiteral("Shared"));
  PerAddonTestProxy perAddon(QStringLiteral("PerAddon"));
  getScriptObjectManager()->registeScriptObjectProxy(&shared);
  getScriptObjectManager()->registeScriptObjectProxy(&perAddon);
  AddonPtr addon = make(30001, "function main() {}");
  // Objects from the framework or the host throw on deleteLater, value types have no deleteLater
  // at all, and objects the script constructs do have one. A per-add-on proxy and ToolTip give
  // back the same object each time.
  expectAnswers(addon.get(), {
                                 {"Sys.deleteLater()", "thrown: TypeError: deleteLater of KsSysObjectProxy cannot be called: it is not the add-on's"},
                                 {"Logger.deleteLater()",
                                  "thrown: TypeError: deleteLater of KsLoggerScriptObjectProxy cannot be called: it is not the add-on's"},
                                 {"Utility.deleteLater()",
                                  "thrown: TypeError: deleteLater of KsUtilityScriptObjectProxy cannot be called: it is not the add-on's"},
                                 {"new ToolTip().deleteLater()",
                                  "thrown: TypeError: deleteLater of DuiTooltipAdapter cannot be called: it is not the add-on's"},
                                 {"typeof Point(1, 2).__proto__.deleteLater", "undefined"},
                                 {"typeof Color(1, 2, 3).__proto__.deleteLater", "undefined"},
                                 {"Sys.getObject('Shared').deleteLater()",
                                  "thrown: TypeError: deleteLater of SharedTestProxy cannot be called: it is not the add-on's"},
                                 {"Sys.getObject('PerAddon').deleteLater()",
                                  "thrown: TypeError: deleteLater of PerAddonTestProxy cannot be called: it is not the add-on's"},
                                 {"Sys.getObject('Shared').hello()", "shared Shared"},
                                 {"Sys.getObject('PerAddon') === Sys.getObject('PerAddon')", "true"},
                                 {"new ToolTip() === new ToolTip()", "true"},
                                 {"typeof new PushButton(0).deleteLater", "function"},
                                 {"typeof new BinaryStream().deleteLater", "function"},
                                 {"typeof new HttpDownloader().deleteLater", "function"},
                                 {"typeof new SingleShotTimer(10, function() {}).deleteLater", "function"},
                                 // A stand-in lists no members.
                                 {"var n = 0; for (var k in new Widget(null)) ++n; n + JSON.stringify(new Widget(null))", "0{}"},
                             });
  // A handler gets the host's bytes in a stream that lives while it runs: not the script's to delete.
  run(addon.get(), "Sys.messageArrived.connect(function(msg) {"
                   " try { msg.deleteLater(); } catch (e) { Recorder.record(e.message); } Recorder.record(msg.readString()); })");
  // The handler gets these six bytes as a stream: its delete must be refused, and it still reads
  // the string from the stream.
  addon->send("\0\0\0\2hi", 6);
  EXPECT_EQ(recorder.values, (QVariantList {QStringLiteral("deleteLater of KsBinaryStream cannot be called: it is not the add-on's"),
                                            QStringLiteral("hi")}));
}

TEST_F(ScriptWrapTest, WindowShowsTheAddonsWidgetsButNotQtsPartsOfIt) {
  AddonPtr addon = make(30001, "function main() {}", KsAddon::OrdinaryUnlisted, files);
  // Makes the add-on's window from main.xml, which scripts see as Window.
  ASSERT_TRUE(addon->createWindow(QStringLiteral("*30001/ui/main.xml")));
  // Children named with a qt_ prefix are hidden from property lookup and findChild. In
  // findChildren the first listed child has an empty objectName. The root widget cannot be
  // deleted, while box, made from the add-on's file, can.
  expectAnswers(addon.get(), {
                                 {"Window.deleteLater()", "thrown: TypeError: deleteLater of main cannot be called: it is not the add-on's"},
                                 {"typeof Window.qt_scrollarea_hcontainer", "undefined"},
                                 {"Window.findChild('qt_scrollarea_viewport')", "null"},
                                 {"Window.findChildren().map(function(c) { return c.objectName; }).join()", ",box,label"},
                                 {"Window.findChildren(/^l/)[0].text", "hi"},
                                 {"Window.findChild('label') === Window.rootWidget().box.label", "true"},
                                 {"Window.objectName", "main"},
                                 {"Window.rootWidget().deleteLater()",
                                  "thrown: TypeError: deleteLater of DuiWidget cannot be called: it is not the add-on's"},
                                 {"Window.rootWidget().box.label.text = 'changed'; Window.rootWidget().box.label.text", "changed"},
                                 {"typeof Window.rootWidget().box.deleteLater", "function"},
                                 // A window made with createWindowEx is the add-on's to free.
                                 {"var made = Sys.createWindowEx('*30001/ui/main.xml'); made.deleteLater(); 'asked'", "asked"},
                             });
  // objectOf gives the native window behind the script value.
  auto* window = qobject_cast<DuiFrameWindow*>(KsScriptWrap::objectOf(run(addon.get(), "Window")));
  ASSERT_NE(window, nullptr);
  run(addon.get(), "Window.rootWidget().box.deleteLater()");  // the add-on's own widget
  runDeletions();
  // After the deferred deletes box is gone while the root widget remains.
  EXPECT_EQ(window->rootWidget()->findChild<DuiWidget*>(QStringLiteral("box")), nullptr);
  EXPECT_NE(window->rootWidget(), nullptr);
}

// Slots and inherited properties come from the class's guarded prototype: they still take their
// arguments as QtScript passes them, on the add-on's windows and widgets, and nowhere else.
TEST_F(ScriptWrapTest, SlotsAndInheritedPropertiesServeTheAddonsOwnObjectsOnly) {
  AddonPtr addon = make(30001, "function main() {}", KsAddon::OrdinaryUnlisted, files);
  ASSERT_TRUE(addon->createWindow(QStringLiteral("*30001/ui/main.xml")));
  // Slots can be called by full signature or by name, and pos takes a Point that x and pos.y read
  // back. A method read from one object and called with another as this acts on that other: close
  // from w.label closes w, and deleteLater from w throws on Sys.
  expectAnswers(addon.get(), {
                                 {"Window['setVisible(bool)'](true); Window.visible", "true"},
                                 {"Window.setVisible(false); Window.visible", "false"},
                                 {"Window.setWindowTitle('titled'); Window.windowTitle", "titled"},
                                 {"Window.objectName = 'renamed'; Window.objectName", "renamed"},
                                 {"var w = new Widget(null); Sys.createWidget('*30001/ui/panel.xml', w); w.label.text",
                                  "in panel"},
                                 {"typeof w.label.deleteLater", "function"},
                                 {"w.label.close.call(w); w.visible", "false"},
                                 {"w.pos = Point(3, 4); w.x + ',' + w.pos.y", "3,4"},
                                 {"Logger.objectName = 'renamed'",
                                  "thrown: TypeError: objectName of KsLoggerScriptObjectProxy cannot be changed: it is not the "
                                  "add-on's"},
                                 {"w.deleteLater.call(Sys)",
                                  "thrown: TypeError: deleteLater of KsSysObjectProxy cannot be called: it is not the add-on's"},
                                 // Called on what is no object, a method acts on the object it was read from.
                                 {"Logger.deleteLater.call({})",
                                  "thrown: TypeError: deleteLater of KsLoggerScriptObjectProxy cannot be called: it is not the add-on's"},
                                 {"w.parent = Window.rootWidget(); w.parent === Window.rootWidget()", "true"},
                             });
}

// A handler of an object's destroyed signal gets the object in its destructor; this one, of a
// timer that the add-on's engine deletes as it is torn down, still finds what the wrapping keeps
// per engine.
TEST_F(ScriptWrapTest, DestroyedHandlersRunAlsoAsTheEngineGoes) {
  AddonPtr addon = make(30001, "function main() {}");
  // The long interval keeps the timer alive until the engine is torn down. Its destroyed handler
  // records the type of what it gets and whether a new Widget still has deleteLater.
  run(addon.get(), "var t = new SingleShotTimer(100000, function() {}); t.start(); t.destroyed.connect(function(gone) {"
                   " Recorder.record(typeof gone); Recorder.record(typeof new Widget(null).deleteLater); });");
  // Destroying the add-on tears down its engine, which deletes the timer and so runs the handler
  // during teardown.
  addon.reset();
  EXPECT_EQ(recorder.values, (QVariantList {QStringLiteral("object"), QStringLiteral("function")}));
}

TEST_F(ScriptWrapTest, HostsWidgetOfThePanelCanBeReadButNotDeletedMovedOrRenamed) {
  HostWindow host;
  DuiWidget* area = host.area;
  DuiWidget* hostPanel = host.panel;
  AddonPtr addon = make(30001, "function main() {}", KsAddon::OrdinaryUnlisted, files);
  // Fills the host's hostPanel from panel.xml, and scripts see it as Panel.
  ASSERT_TRUE(addon->createWidget(QStringLiteral("*30001/ui/panel.xml"), QStringLiteral("hostPanel")));
  // Panel and its parent area can be read but not deleted, closed, renamed, reparented or hidden.
  // Area shows no other children, so sibling stays out of sight, and reparenting is refused even
  // when Panel is reached through the add-on's own label.
  expectAnswers(addon.get(), {
                                 {"Panel.objectName", "hostPanel"},
                                 {"Panel.width", "70"},
                                 {"Panel.label.text", "in panel"},
                                 {"Panel.label.parent === Panel", "true"},
                                 {"Panel.deleteLater()", "thrown: TypeError: deleteLater of hostPanel cannot be called: it is not the add-on's"},
                                 {"Panel.close()", "thrown: TypeError: close of hostPanel cannot be called: it is not the add-on's"},
                                 {"Panel.parent.objectName", "area"},
                                 {"Panel.parent.deleteLater()", "thrown: TypeError: deleteLater of area cannot be called: it is not the add-on's"},
                                 {"typeof Panel.parent.sibling", "undefined"},
                                 {"Panel.objectName = 'renamed'",
                                  "thrown: TypeError: objectName of hostPanel cannot be changed: it is not the add-on's"},
                                 {"Panel.parent = null", "thrown: TypeError: parent of hostPanel cannot be changed: it is not the add-on's"},
                                 {"Panel.label.parent.parent = null",
                                  "thrown: TypeError: parent of hostPanel cannot be changed: it is not the add-on's"},
                                 {"Panel.parent.visible = false", "thrown: TypeError: visible of area cannot be changed: it is not the add-on's"},
                                 {"typeof Panel.label.deleteLater", "function"},
                             });
  // The refused changes left the host's panel as it was, still registered under its name.
  EXPECT_EQ(hostPanel->objectName(), QStringLiteral("hostPanel"));
  EXPECT_EQ(hostPanel->parentItem(), area);
  EXPECT_TRUE(area->isVisible());
  EXPECT_EQ(getScriptObjectManager()->getScriptUIParent(QStringLiteral("hostPanel")), hostPanel);
  // The add-on's own widgets in the panel are its own to remove.
  run(addon.get(), "Panel.label.deleteLater(); var mine = new PushButton(Panel); mine.objectName = 'mine';");
  // After the deferred deletes the add-on's label is gone, and its new button stays in the panel.
  runDeletions();
  EXPECT_EQ(hostPanel->findChild<DuiLabelWidget*>(QStringLiteral("label")), nullptr);
  EXPECT_NE(hostPanel->findChild<DuiWidget*>(QStringLiteral("mine")), nullptr);
}

// An item without a parent item would lie loose in the host's scene, above its widgets; whatever
// the add-on put in the host's widget goes when the add-on does.
TEST_F(ScriptWrapTest, TheAddonsWidgetsStayInsideWhatItFillsAndGoWithIt) {
  HostWindow host;
  DuiWidget* area = host.area;
  DuiWidget* hostPanel = host.panel;
  DuiWidget* sibling = host.sibling;
  // Items in the scene before any add-on exists, so the test can check afterwards that nothing the
  // add-on made is left.
  const QList<QGraphicsItem*> hostItems = area->scene()->items();
  AddonPtr addon = make(30001, "function main() {}", KsAddon::OrdinaryUnlisted, files);
  ASSERT_TRUE(addon->createWindow(QStringLiteral("*30001/ui/main.xml")));
  // The add-on now has both its own window and the host's panel.
  ASSERT_TRUE(addon->createWidget(QStringLiteral("*30001/ui/panel.xml"), QStringLiteral("hostPanel")));
  // A widget the add-on put in Panel cannot move to the scene's top level or into area, and a
  // refused move leaves it in Panel. Moves inside the add-on's own window work, and so do moving
  // y, a child of x, and the parentless w into Panel.
  expectAnswers(addon.get(), {
                                 {"var x = new Widget(Panel); x.parent = null",
                                  "thrown: TypeError: the scene cannot hold the add-on's widgets: it is not the add-on's"},
                                 {"x.parent = Panel.parent", "thrown: TypeError: area cannot hold the add-on's widgets: it is not the add-on's"},
                                 {"x.parent === Panel", "true"},
                                 // Qt moves no item from one window's scene into another's.
                                 {"x.parent = Window.rootWidget()", "thrown: TypeError: DuiWidget cannot move into another window"},
                                 {"var z = new Widget(Window.rootWidget()); z.parent = Window.rootWidget().box;"
                                  " z.parent === Window.rootWidget().box && x.parent === Panel",
                                  "true"},
                                 {"var y = new Widget(x); y.parent = Panel; var w = new Widget(null); w.parent = Panel;"
                                  " Panel.findChildren().length + ',' + (w.parent === Panel)",
                                  "3,true"},
                             });
  // Destroying the add-on and flushing deferred deletes must remove every item it made, including
  // those in the host's panel, and leave sibling where it was.
  addon.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (QGraphicsItem* item : area->scene()->items()) EXPECT_TRUE(hostItems.contains(item)) << "an item the add-on made is left";
  EXPECT_TRUE(hostPanel->childItems().isEmpty());
  EXPECT_EQ(sibling->parentItem(), area);
}

// The host's object that only built-in add-ons get, and another add-on's Sys, reached through an
// object the add-on was handed: read, never called.
TEST_F(ScriptWrapTest, WhatIsOfferedToOneAddonIsOnlyReadReachedAnotherWay) {
  // Only built-in add-ons can get this proxy from getObject.
  BuiltInOnlyTestProxy secret(QStringLiteral("probe.secret"));
  secret.setObjectName(QStringLiteral("secret"));
  // Made first so its Sys, which rich holds as a raw pointer, outlives rich.
  AddonPtr other = make(30002, "function main() {}", KsAddon::OrdinaryUnlisted, files);
  // objectOf gives the native Sys of the other add-on.
  HandingTestProxy rich(&secret, KsScriptWrap::objectOf(run(other.get(), "Sys")));
  getScriptObjectManager()->registeScriptObjectProxy(&secret);
  getScriptObjectManager()->registeScriptObjectProxy(&rich);
  AddonPtr addon = make(30001, "function main() {}", KsAddon::OrdinaryUnlisted, files);
  AddonPtr builtIn = make(30003, "function main() {}", KsAddon::BuildIn, files);
  // The ordinary add-on cannot get the secret proxy. Reaching it, or the other add-on's Sys,
  // through rich lets the script read properties but refuses every call, while the add-on's own
  // Sys still answers.
  expectAnswers(addon.get(), {
                                 {"Sys.getObject('probe.secret')", "null"},
                                 {"Sys.getObject('rich').secretObj().objectName", "secret"},
                                 {"Sys.getObject('rich').secretObj().hello()",
                                  "thrown: TypeError: hello of secret cannot be called: it is not the add-on's"},
                                 {"Sys.getObject('rich').otherSys().addonId()",
                                  "thrown: TypeError: addonId of KsSysObjectProxy cannot be called: it is not the add-on's"},
                                 {"Sys.getObject('rich').otherSys().createWindow('*30001/ui/main.xml')",
                                  "thrown: TypeError: createWindow of KsSysObjectProxy cannot be called: it is not the add-on's"},
                                 {"Sys.getObject('rich').otherSys().visible", "false"},
                                 {"Sys.addonId()", "30001"},
                             });
  // A built-in add-on can call the secret proxy both directly and through rich.
  expectAnswers(builtIn.get(), {{"Sys.getObject('probe.secret').hello()", "shared probe.secret"},
                                {"Sys.getObject('rich').secretObj().hello()", "shared probe.secret"}});
  // The other add-on never created a window, so it has no Window global.
  EXPECT_EQ(run(other.get(), "typeof Window").toString(), QStringLiteral("undefined"));
}

// Each handler reads the stream from where the host had read it to (past its header), and the
// host, after them, from there too.
TEST_F(ScriptWrapTest, AStreamHandedToSeveralHandlersIsReadByEachFromItsPositionAndMovesForNoneOfThem) {
  StreamingHost host;
  AddonPtr first = make(30001, "function main() {}");
  AddonPtr second = make(30002, "function main() {}");
  // One host object is shared by both engines, and QtOwnership keeps either of them from deleting
  // it.
  for (KsJsAddon* addon : {first.get(), second.get()}) addon->addGlobalObject("Streams", &host, QScriptEngine::QtOwnership);
  run(first.get(), "Streams.streamed.connect(function(s) { Recorder.record('a ' + s.readString()); });"
                   "Streams.streamed.connect(function(s) { Recorder.record('b ' + s.readString() + ' ' + s.readString()); });");
  run(second.get(), "Streams.streamed.connect(function(s) {"
                    " try { s.writeString('x'); } catch (e) { Recorder.record(e.message); } Recorder.record('c ' + s.readString()); });");
  // The host writes three strings and reads the first, so the position is past head when the
  // stream is emitted.
  KsBinaryStream stream;
  stream.writeString(QStringLiteral("head"));
  stream.writeString(QStringLiteral("one"));
  stream.writeString(QStringLiteral("two"));
  ASSERT_EQ(stream.readString(), QStringLiteral("head"));
  // Handlers run in the order they were connected, each starting its reading at one. b reads one
  // and then two, and the second add-on's write is refused.
  emit host.streamed(&stream);
  EXPECT_EQ(recorder.values, (QVariantList {QStringLiteral("a one"), QStringLiteral("b one two"),
                                            QStringLiteral("writeString of KsBinaryStream cannot be called: it is not the add-on's"),
                                            QStringLiteral("c one")}));
  // The handlers left the host's position where it was, and the size shows that the refused write
  // added nothing.
  EXPECT_EQ(stream.readString(), QStringLiteral("one"));
  EXPECT_EQ(stream.size(), 22);
}

TEST_F(ScriptWrapTest, EverySpellingOfASignatureCallsItsOneMember) {
  // However many spellings a script asks for, the class keeps one member for the signature.
  QScriptEngine engine;
  // Built directly on a bare engine so the test can count the members that lookups create.
  KsScriptClassMembers members(&engine, 1);
  // find takes the class and an interned name and returns the member for that signature.
  const KsScriptMember* bump = members.find(&CountingHost::staticMetaObject, engine.toStringHandle(QStringLiteral("bump(int)")));
  ASSERT_NE(bump, nullptr);
  // Members that exist after the first lookup.
  const size_t made = members.memberCount();
  // From 1 to 1500 spaces, put before int or before the closing parenthesis, must resolve to the
  // same member and create no new one.
  for (int spaces = 1; spaces <= 1500; ++spaces) {
    const QString pad(spaces, QLatin1Char(' '));
    for (const QString& name : {QStringLiteral("bump(") + pad + QStringLiteral("int)"), QStringLiteral("bump(int") + pad + QLatin1Char(')')}) {
      ASSERT_EQ(members.find(&CountingHost::staticMetaObject, engine.toStringHandle(name)), bump) << name.toStdString();
    }
  }
  EXPECT_EQ(members.memberCount(), made);

  // And each spelling calls it.
  CountingHost host;
  AddonPtr addon = make(30001, "function main() {}");
  addon->addGlobalObject("Counting", &host, QScriptEngine::QtOwnership);
  // The script calls bump through 2000 spellings, starting with 'bump(int )' and adding one more
  // space after the opening parenthesis each time, then once by the plain signature.
  EXPECT_EQ(run(addon.get(), "var spaces = '';"
                             " for (var i = 0; i < 2000; ++i) { Counting['bump(' + spaces + 'int )'](1); spaces += ' '; }"
                             " Counting['bump(int)'](1); 'ok'")
                .toString(),
            QStringLiteral("ok"));
  // The 2000 spaced calls plus the plain one give 2001.
  EXPECT_EQ(host.count, 2001);
}

}  // namespace

#include "ScriptWrapTest.moc"
