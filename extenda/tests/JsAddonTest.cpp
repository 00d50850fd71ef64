/*
 * Tests the script add-on type end to end through the shared fixture. Each test builds a package
 * and an add-on with make(), or with install() then create(), and drives it through start, stop,
 * callScript and its window, widget, launch and host-object calls. It then checks what the script
 * wrote through Recorder and what the program logged through log. Some state is shared across
 * calls and persists beyond a single add-on: the object manager's registered proxies and parent
 * widgets, the loaded table keyed by add-on id, and the fixture's channel window, all of which the
 * tests set before creating the add-on that reads them.
 */
#include "addon/KsJsAddon.h"
#include "addonmanager/KsAddonResourceHandler.h"
#include "addonmanager/KsAddonTables.h"
#include "script/KsScriptObjectManager.h"
#include "support/ScriptAddonFixture.h"
#include "support/TestProxies.h"
#include "uiforge/DuiFrameWindow.h"
#include "uiforge/DuiPushButton.h"
#include "testing/WaitUntil.h"

#include <QDir>
#include <QDirIterator>
#include <QPointer>
#include <QScriptEngine>

#include <cfenv>
#include <cmath>
#include <memory>

using namespace extenda_test;

namespace {

// A 60 by 40 window whose red image covers x and y from 10 to 30, taken from the add-on's own
// img/red.png. Pixel (20,20) therefore falls inside the image and (40,30) falls outside it.
const QByteArray kWindowXml =
    "<window name=\"main\" width=\"60\" height=\"40\">"
    "<DuiImageWidget name=\"red\" x=\"10\" y=\"10\" width=\"20\" height=\"20\" image=\"*30001/img/red.png\"/>"
    "</window>";

using JsAddonTest = ScriptAddonFixture;

TEST_F(JsAddonTest, ScriptsRunInTocOrderAndAMissingOneIsSkipped) {
  // The toc lists missing.js, which the package lacks.
  const QString withoutMissing = install(30001, {
      qMakePair(QStringLiteral("toc"), tocOf(3, {QStringLiteral("lib/a.js"), QStringLiteral("missing.js"), QStringLiteral("b.js")})),
      qMakePair(QStringLiteral("lib/a.js"), QByteArray("var order = ['a'];")),
      qMakePair(QStringLiteral("b.js"), QByteArray("order.push('b'); function main() { Recorder.record(order.join()); }"))});
  // The toc was built with version 3 and lists three scripts. The missing script is logged and
  // skipped, while a.js and b.js still run in toc order, so b.js sees the array that a.js made.
  AddonPtr addon = create(30001, withoutMissing);
  ASSERT_TRUE(addon);
  EXPECT_TRUE(log.contains(QStringLiteral("addonId:30001 name:n addonType:1 version:3")));
  EXPECT_TRUE(log.contains(QStringLiteral("load script missing.js failed!")));
  EXPECT_EQ(addon->objectName(), QStringLiteral("30001"));
  EXPECT_EQ(addon->engine()->property("AddonId").toString(), QStringLiteral("30001"));
  // AddonPath is the folder that install returned, so resources and error messages can be checked
  // against it.
  EXPECT_EQ(addon->engine()->property("AddonPath").toString(), withoutMissing);
  EXPECT_EQ(addon->engine()->property("AddonVersion").toUInt(), 3u);
  EXPECT_EQ(addon->engine()->property("isBuildin").toBool(), false);
  EXPECT_TRUE(recorder.values.isEmpty());  // main waits for start
  EXPECT_TRUE(addon->start());
  EXPECT_EQ(recorder.values, QVariantList {QStringLiteral("a,b")});
}

TEST_F(JsAddonTest, AddonsThatCannotBeBuiltLeaveNothingBehind) {
  const QString noToc = install(30002, {qMakePair(QStringLiteral("main.js"), QByteArray("function main() {}"))});
  // Without a toc, and below with a toc that does not parse, create yields nothing and logs the
  // folder that failed.
  EXPECT_FALSE(create(30002, noToc, KsAddon::Ordinary));
  EXPECT_TRUE(log.contains(QStringLiteral("read addon toc file failed! ") + noToc));
  const QString brokenToc = install(30002, {qMakePair(QStringLiteral("toc"), QByteArray("<xmltoc><toc>"))});
  EXPECT_FALSE(create(30002, brokenToc, KsAddon::Ordinary));
  EXPECT_TRUE(log.contains(QStringLiteral("load addon toc file failed! ") + brokenToc));
  EXPECT_FALSE(KsAddonTables::loaded().contains(30002));
  // Only script add-ons (low three bits 1) are made.
  const QString good = install(30003, addonEntries(1, {qMakePair(QStringLiteral("main.js"), QByteArray("function main() {}"))}));
  // Type 2 has low three bits 2, not 1, so create returns null even though the package itself is
  // valid.
  EXPECT_EQ(KsAddon::create(2, QStringLiteral("30003"), 1, QStringLiteral("n"), nullptr, good, KsAddon::Ordinary), nullptr);
  EXPECT_FALSE(KsAddonTables::loaded().contains(30003));
  QByteArray bytes;
  // The refused add-on's files cannot be read through the star-prefixed resource path either.
  EXPECT_FALSE(KsAddonResourceHandler::instance()->loadData(QStringLiteral("*30003/main.js"), bytes));
}

TEST_F(JsAddonTest, KindDecidesTheLoadedTableAndBuiltInFlag) {
  AddonPtr ordinary = make(30004, "function main() {}", KsAddon::Ordinary);
  // Ordinary add-ons enter the loaded table under their id; the built-in one is checked through
  // its flag and its engine property.
  EXPECT_EQ(KsAddonTables::loaded().value(30004), ordinary.get());
  AddonPtr builtIn = make(30005, "function main() {}", KsAddon::BuildIn);
  EXPECT_TRUE(builtIn->isBuildIn());
  EXPECT_TRUE(builtIn->engine()->property("isBuildin").toBool());
  ordinary.reset();
  EXPECT_FALSE(KsAddonTables::loaded().contains(30004));  // a dying add-on leaves the table
}

TEST_F(JsAddonTest, StartNeedsMainAndReportsOnceUnlessBuiltIn20) {
  AddonPtr noMain = make(30006, "var x = 1;");
  // start fails both when main is absent and when main is not a function, and neither failure
  // sends a Statistics report.
  EXPECT_FALSE(noMain->start());
  EXPECT_TRUE(log.contains(QStringLiteral("no main function in script!")));
  AddonPtr notAFunction = make(30006, "var main = 3;");
  EXPECT_FALSE(notAFunction->start());
  EXPECT_TRUE(log.linesOf(QStringLiteral("Statistics")).isEmpty());

  AddonPtr addon = make(30007, "function main() { Recorder.record(1); }");
  EXPECT_TRUE(addon->start());
  const QStringList reports = log.linesOf(QStringLiteral("Statistics"));
  // Worked bytes: 30007 is 0x7537, which in little-endian order gives 37 75 00 00. length:12
  // covers three 4-byte fields.
  ASSERT_EQ(reports.size(), 1);
  // Add-on id 30007, the milliseconds of main, version 3: each unsigned 32-bit little-endian.
  EXPECT_TRUE(reports[0].startsWith(QStringLiteral("HttpRealTimeReport type:1 tag:DRS flags:16 length:12 bytes:37750000")))
      << reports[0].toStdString();
  // The last field is version 3, which in little-endian order is 03 00 00 00.
  EXPECT_TRUE(reports[0].endsWith(QStringLiteral("03000000")));

  // Built-in add-on 20 still runs main, but no second report appears, so the report count stays at
  // one.
  AddonPtr twenty = make(20, "function main() { Recorder.record(20); }", KsAddon::BuildIn);
  EXPECT_TRUE(twenty->start());
  EXPECT_EQ(recorder.values, (QVariantList {1, 20}));
  EXPECT_EQ(log.linesOf(QStringLiteral("Statistics")).size(), 1);
}

TEST_F(JsAddonTest, UncaughtExceptionsAreLoggedWithTheirPlaceAndCleared) {
  AddonPtr addon = make(30008,
                        "var loaded = 1;\n"
                        "throw new Error('at load');\n");
  ASSERT_TRUE(addon);
  const QString file = addon->addonPath() + QStringLiteral("main.js");
  // An exception thrown while loading is logged with the script's full path and its line, then
  // cleared from the engine.
  EXPECT_TRUE(log.contains(QStringLiteral("[Script exception] addonId:30008 file:%1 line:2 Error: at load").arg(file)))
      << log.lines().join(QLatin1Char('\n')).toStdString();
  EXPECT_FALSE(addon->engine()->hasUncaughtException());

  AddonPtr failing = make(30009,
                          "function main() {\n"
                          "  Recorder.record('main');\n"
                          "  throw 'in main';\n"
                          "}\n"
                          "function unload() { null.x; }\n"
                          "function answer(a, b) { throw new TypeError('no answer'); }\n");
  EXPECT_TRUE(failing->start());  // main's exception does not change start's result
  EXPECT_EQ(recorder.values, QVariantList {QStringLiteral("main")});
  // An exception thrown inside main is logged with "main" in the file field rather than the script
  // path.
  EXPECT_TRUE(log.contains(QStringLiteral("[Script exception] addonId:30009 file:main line:3 in main")));
  EXPECT_TRUE(failing->stop());
  EXPECT_TRUE(log.contains(QStringLiteral("[Script exception] addonId:30009 file:%1main.js line:5 TypeError:").arg(failing->addonPath())));
  // callScript passes its arguments, logs the function's exception and clears it. Calling a
  // function that does not exist also leaves no pending exception.
  failing->callScript(QStringLiteral("answer"), {QScriptValue(1), QScriptValue(2)});
  EXPECT_TRUE(log.contains(QStringLiteral("line:6 TypeError: no answer")));
  EXPECT_FALSE(failing->engine()->hasUncaughtException());
  failing->callScript(QStringLiteral("noSuchFunction"));
  EXPECT_FALSE(failing->engine()->hasUncaughtException());
}

TEST_F(JsAddonTest, ScriptArithmeticNeverTraps) {
  // Traps are enabled for divide by zero, invalid operations and overflow. The script's 1/0 and
  // 0/0 must yield Infinity and NaN rather than raise a floating-point signal.
  feenableexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
  AddonPtr addon = make(30010, "function main() { var zero = 0; Recorder.record(1 / zero); Recorder.record(String(0 / zero)); }");
  ASSERT_TRUE(addon);
  addon->start();
  // Traps are turned off before any assertion, so a failing ASSERT that returns early cannot leave
  // them on for later tests.
  fedisableexcept(FE_ALL_EXCEPT);
  ASSERT_EQ(recorder.values.size(), 2);
  EXPECT_TRUE(std::isinf(recorder.values[0].toDouble()));
  EXPECT_EQ(recorder.values[1].toString(), QStringLiteral("NaN"));
}

TEST_F(JsAddonTest, WindowsComeFromThePackagesXmlOnceEach) {
  TestChannelWindow channelWindow;
  // With the channel window set, frame windows are created as its children, which is how the test
  // finds them below.
  channel->window = &channelWindow;
  const KsUtility::zip::MemoryEntries files {
      qMakePair(QStringLiteral("ui/main.xml"), kWindowXml),
      qMakePair(QStringLiteral("ui/dialog.xml"), QByteArray("<dialog name=\"d\" width=\"10\" height=\"10\"/>")),
      qMakePair(QStringLiteral("img/red.png"), pngOf(Qt::red))};
  AddonPtr addon = make(30001, "function main() { Recorder.record(Window.objectName); }", KsAddon::OrdinaryUnlisted, files);
  ASSERT_TRUE(addon->createWindow(QStringLiteral("*30001/ui/main.xml")));
  EXPECT_TRUE(log.contains(QStringLiteral("xml=*30001/ui/main.xml begin")));
  EXPECT_TRUE(log.contains(QStringLiteral("xml=*30001/ui/main.xml end")));
  // A second main window from the same add-on is refused and logged.
  EXPECT_FALSE(addon->createWindow(QStringLiteral("*30001/ui/main.xml")));
  EXPECT_TRUE(log.contains(QStringLiteral("framewindow already created!")));
  addon->start();
  EXPECT_EQ(recorder.values, QVariantList {QStringLiteral("main")});
  auto* window = channelWindow.findChild<DuiFrameWindow*>(QStringLiteral("main"));
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isWindow());
  const QImage shot = window->grab().toImage();
  EXPECT_EQ(shot.pixelColor(20, 20), QColor(Qt::red));
  EXPECT_NE(shot.pixelColor(40, 30), QColor(Qt::red));

  // A window xml given to createDialog is refused, and the frame it built is destroyed, so the
  // channel window still holds just one frame.
  EXPECT_FALSE(addon->createDialog(QStringLiteral("*30001/ui/main.xml")));
  EXPECT_TRUE(log.contains(QStringLiteral("*30001/ui/main.xmlis not dialog xml")));
  EXPECT_EQ(channelWindow.findChildren<DuiFrameWindow*>().size(), 1);  // the refused window is gone
  EXPECT_TRUE(addon->createDialog(QStringLiteral("*30001/ui/dialog.xml")));
  EXPECT_FALSE(addon->createDialog(QStringLiteral("*30001/ui/dialog.xml")));
  EXPECT_TRUE(log.contains(QStringLiteral("Dialog already created!")));
  // A path with no xml behind it yields no window and logs "frame is null.".
  EXPECT_FALSE(addon->createWindowEx(QStringLiteral("*30001/ui/none.xml"), true));
  EXPECT_TRUE(log.contains(QStringLiteral("frame is null.")));
  // With true, createWindowEx returns a window with no parent widget, yet it is still destroyed
  // together with the add-on.
  QPointer<QObject> loose = addon->createWindowEx(QStringLiteral("*30001/ui/main.xml"), true);
  ASSERT_TRUE(loose);
  EXPECT_EQ(qobject_cast<QWidget*>(loose.data())->parentWidget(), nullptr);
  QPointer<DuiFrameWindow> owned = window;
  addon.reset();
  EXPECT_TRUE(loose.isNull());  // every window of the add-on goes with it
  EXPECT_TRUE(owned.isNull());
  EXPECT_TRUE(channelWindow.findChildren<DuiFrameWindow*>().isEmpty());
}

TEST_F(JsAddonTest, PanelGoesIntoTheRegisteredWidgetAndKeepsItsWidgets) {
  DuiFrameWindow host;
  DuiWidget* hostPanel = host.rootWidget();
  hostPanel->setObjectName(QStringLiteral("hostPanel"));
  new DuiWidget(hostPanel);  // the host's own content, replaced by the panel
  // Panels can only be placed into widgets registered here, and are looked up by object name.
  getScriptObjectManager()->registeScriptUIParentWidget(hostPanel);
  const KsUtility::zip::MemoryEntries files {
      qMakePair(QStringLiteral("ui/panel.xml"), QByteArray("<widget><DuiLabelWidget name=\"label\" text=\"hi\"/></widget>"))};
  AddonPtr addon = make(30011,
                        "function main() {\n"
                        "  var kept = new PushButton(Panel); kept.objectName = 'kept';\n"
                        "  Recorder.keep(new PushButton(0));\n"
                        "}\n",
                        KsAddon::OrdinaryUnlisted, files);
  // An unknown parent name fails and logs "widget is null.". Building into hostPanel replaces the
  // host's own child, so exactly one child item remains.
  EXPECT_FALSE(addon->createWidget(QStringLiteral("*30011/ui/panel.xml"), QStringLiteral("noSuchPanel")));
  EXPECT_TRUE(log.contains(QStringLiteral("widget is null.")));
  ASSERT_TRUE(addon->createWidget(QStringLiteral("*30011/ui/panel.xml"), QStringLiteral("hostPanel")));
  EXPECT_EQ(hostPanel->childItems().size(), 1);
  EXPECT_NE(hostPanel->findChild<DuiLabelWidget*>(QStringLiteral("label")), nullptr);
  EXPECT_FALSE(addon->createWidget(QStringLiteral("*30011/ui/panel.xml"), QStringLiteral("hostPanel")));
  EXPECT_TRUE(log.contains(QStringLiteral("embeded widget already created!")));
  addon->start();
  ASSERT_EQ(recorder.kept.size(), 1);
  // Collection may take several passes; the loop stops as soon as the unparented button is gone,
  // after at most three.
  for (int i = 0; i < 3 && recorder.kept[0]; ++i) addon->collectGarbage();
  EXPECT_EQ(recorder.kept[0], nullptr);  // no parent: the collector frees it
  // The button parented to Panel survives collection because the host widget owns it.
  EXPECT_NE(hostPanel->findChild<DuiPushButton*>(QStringLiteral("kept")), nullptr);
}

TEST_F(JsAddonTest, PanelThatDoesNotBuildLeavesTheHostsWidgetAsItWas) {
  DuiFrameWindow host;
  DuiWidget* hostPanel = host.rootWidget();
  hostPanel->setObjectName(QStringLiteral("hostPanel"));
  const QPointer<DuiWidget> first = new DuiWidget(hostPanel);
  const QPointer<DuiWidget> second = new DuiWidget(hostPanel);
  getScriptObjectManager()->registeScriptUIParentWidget(hostPanel);
  const KsUtility::zip::MemoryEntries files {
      qMakePair(QStringLiteral("ui/bad.xml"), QByteArray("<widget><NoSuchWidget/></widget>")),
      qMakePair(QStringLiteral("ui/panel.xml"), QByteArray("<widget><DuiLabelWidget name=\"label\"/></widget>"))};
  AddonPtr addon = make(30011, "function main() {}", KsAddon::OrdinaryUnlisted, files);
  // Both a missing xml and one with an unknown element fail. Each leaves the host's two children
  // in place and never defines Panel in the script.
  for (const char* xml : {"*30011/ui/none.xml", "*30011/ui/bad.xml"}) {
    EXPECT_FALSE(addon->createWidget(QString::fromLatin1(xml), QStringLiteral("hostPanel"))) << xml;
    EXPECT_EQ(hostPanel->childItems().size(), 2) << xml;
    EXPECT_TRUE(first && second) << xml;
    EXPECT_EQ(run(addon.get(), "typeof Panel").toString(), QStringLiteral("undefined")) << xml;
  }
  // Only a successful build clears the host's previous children.
  ASSERT_TRUE(addon->createWidget(QStringLiteral("*30011/ui/panel.xml"), QStringLiteral("hostPanel")));
  EXPECT_TRUE(first.isNull());
  EXPECT_TRUE(second.isNull());
  EXPECT_NE(hostPanel->findChild<DuiLabelWidget*>(QStringLiteral("label")), nullptr);
}

// One launch attempt: the application name as given, its appType, the launch type expected in
// composeParam, and the expected target path.
struct LaunchCase {
  const char* application;
  int appType;
  int launchType;  // 0: refused
  const char* path;  // after the add-on folder, or "@" for the program's veyoexternal
};

TEST_F(JsAddonTest, LaunchTargetsStayInsideTheAddonFolder) {
  // Installs a test connection that records each call made on it, and 777 is the uid that appears
  // in composeVirtualIp. Pro version 7 and the template flag show up as "7 1" in composeParam.
  TestOpConnection::registerFactory(true);
  common->uid = 777;
  AddonPtr addon = make(30012, "function main() {}");
  addon->setProVersion(7);
  addon->setTemplate(true);
  const QString folder = addon->addonPath();
  // Only a lowercase .dll with appType 0 and appType 3 go through veyoexternal, as types 5 and 3;
  // every other name is type 2 inside the folder. Backslashes become slashes, "x/../tool" reduces
  // to "tool", and a leading slash is dropped, so "/etc/passwd" lands at folder + "etc/passwd".
  // Any path that climbs above the folder is refused.
  const LaunchCase cases[] = {
      {"game.dll", 0, 5, "@"},
      {"game.DLL", 0, 2, "game.DLL"},
      {"tool.exe", 0, 2, "tool.exe"},
      {"bin/tool", 0, 2, "bin/tool"},
      {"bin\\tool", 0, 2, "bin/tool"},
      {"x/../tool", 0, 2, "tool"},
      {"/etc/passwd", 0, 2, "etc/passwd"},
      {"tool.exe", 3, 3, "@"},
      {"../evil", 0, 0, ""},
      {"a/../../evil", 0, 0, ""},
      {"..\\..\\evil", 0, 0, ""},
      {"..", 0, 0, ""},
  };
  for (const LaunchCase& c : cases) {
    TestOpConnection::calls().clear();
    log.clear();
    const QString application = QString::fromUtf8(c.application);
    addon->launchApplication(QStringLiteral("1.2.3.4"), application, QStringLiteral("-c"), c.appType);
    if (c.launchType == 0) {
      EXPECT_TRUE(TestOpConnection::calls().isEmpty()) << c.application;
      EXPECT_TRUE(log.contains(QStringLiteral("launch refused"))) << c.application;
      continue;
    }
    // "@" stands for the program's veyoexternal; any other path is joined to the add-on folder.
    const QString path = QString::fromUtf8(c.path) == QLatin1String("@") ? programPath + QStringLiteral("veyoexternal")
                                                                         : folder + QString::fromUtf8(c.path);
    // The expected calls run in a fixed order: add-on id, parameters, virtual IP, then path and
    // parameters on the connection.
    EXPECT_EQ(TestOpConnection::calls(),
              (QStringList {QStringLiteral("setAddonId 30012"),
                            QStringLiteral("composeParam %1 %2 %3 7 1").arg(c.launchType).arg(application, folder),
                            QStringLiteral("composeVirtualIp 1.2.3.4 777 3 param;-c"), QStringLiteral("setVirtualIp vip;"),
                            QStringLiteral("setPath ") + path, QStringLiteral("setParam param;-c")}))
        << c.application;
    EXPECT_TRUE(log.contains(QStringLiteral("vIp=vip; path%1 cmdLine=-c").arg(path))) << c.application;
  }
  // Without a factory the launch makes no calls and only logs that there is no connection
  // component.
  TestOpConnection::registerFactory(false);
  TestOpConnection::calls().clear();
  addon->launchApplication(QStringLiteral("1.2.3.4"), QStringLiteral("tool.exe"), QString(), 0);
  EXPECT_TRUE(TestOpConnection::calls().isEmpty());
  EXPECT_TRUE(log.contains(QStringLiteral("no connection component for a launch")));
}

TEST_F(JsAddonTest, HostObjectsAreSharedClonedOrKeptForBuiltInAddons) {
  SharedTestProxy shared(QStringLiteral("Shared"));
  PerAddonTestProxy perAddon(QStringLiteral("WebSocket"));
  BuiltInOnlyTestProxy account(QStringLiteral("Authentication"));
  for (KsScriptObjectProxy* proxy : std::initializer_list<KsScriptObjectProxy*> {&shared, &perAddon, &account}) {
    getScriptObjectManager()->registeScriptObjectProxy(proxy);
  }
  AddonPtr first = make(30013, "function main() {}");
  AddonPtr second = make(30014, "function main() {}");
  AddonPtr builtIn = make(30015, "function main() {}", KsAddon::BuildIn);
  // Shared proxies are handed out as the registered object itself, and unknown names yield null.
  EXPECT_EQ(first->getObject(QStringLiteral("Shared")), &shared);
  EXPECT_EQ(first->getObject(QStringLiteral("Nothing")), nullptr);
  // A per-add-on proxy gives each add-on its own clone, parented to that add-on. The same add-on
  // gets the same clone on a second call, and the clone dies with the add-on.
  QObject* clone = first->getObject(QStringLiteral("WebSocket"));
  ASSERT_NE(clone, nullptr);
  EXPECT_NE(clone, &perAddon);
  EXPECT_EQ(first->getObject(QStringLiteral("WebSocket")), clone);
  QObject* otherClone = second->getObject(QStringLiteral("WebSocket"));
  EXPECT_NE(otherClone, clone);
  EXPECT_EQ(qobject_cast<PerAddonTestProxy*>(clone)->owner(), 30013u);
  EXPECT_EQ(clone->parent(), first.get());
  EXPECT_EQ(perAddon.clones().size(), 2);
  // The built-in-only proxy is hidden from ordinary add-ons and returned to built-in ones.
  EXPECT_EQ(first->getObject(QStringLiteral("Authentication")), nullptr);
  EXPECT_EQ(builtIn->getObject(QStringLiteral("Authentication")), &account);
  // The name list Sys, Shared, fired resolves to the shared object with 0 as the second argument,
  // and to null with 1.
  EXPECT_EQ(first->getSignalOwner({QStringLiteral("Sys"), QStringLiteral("Shared"), QStringLiteral("fired")}, 0), &shared);
  EXPECT_EQ(first->getSignalOwner({QStringLiteral("Sys"), QStringLiteral("Shared"), QStringLiteral("fired")}, 1), nullptr);
  first.reset();
  EXPECT_EQ(perAddon.clones().size(), 1);  // the clone died with its add-on
}

TEST_F(JsAddonTest, ScriptFunctionsConnectToHostSignalsByName) {
  SharedTestProxy shared(QStringLiteral("Shared"));
  AddonPtr addon = make(30016, "function onFired(v) { Recorder.record(v * 2); }");
  QScriptValue handler = addon->engine()->globalObject().property(QStringLiteral("onFired"));
  // Only a signal name connects. The method "hello" and an unknown name are refused, and emitting
  // fired(21) makes the handler record 42.
  EXPECT_FALSE(addon->connectOneScriptSlot(&shared, QStringLiteral("hello"), handler));  // a method, not a signal
  EXPECT_FALSE(addon->connectOneScriptSlot(&shared, QStringLiteral("none"), handler));
  ASSERT_TRUE(addon->connectOneScriptSlot(&shared, QStringLiteral("fired"), handler));
  emit shared.fired(21);
  EXPECT_EQ(recorder.values, QVariantList {42});
}

TEST_F(JsAddonTest, ChannelWindowStateReachesTheScript) {
  TestChannelWindow channelWindow;
  channelWindow.setIconic(true);
  channel->window = &channelWindow;
  AddonPtr addon = make(30017, "function main() { Sys.visibleChanged.connect(function(v) { Recorder.record(v); }); }");
  addon->start();
  // Iconic and visible mirror the channel window, which was made iconic before the add-on was
  // created. Without a channel window, iconic reads false.
  EXPECT_TRUE(addon->iconicByWindow());
  EXPECT_FALSE(addon->visibleByWindow());
  emit channelWindow.visibleChanged(true);
  // The signal is queued, so nothing is recorded until the event loop runs.
  EXPECT_TRUE(recorder.values.isEmpty());  // relayed through the event loop
  EXPECT_TRUE(ks_testing::WaitUntil([&] { return !recorder.values.isEmpty(); }));
  EXPECT_EQ(recorder.values, QVariantList {true});
  channel->window = nullptr;
  AddonPtr windowless = make(30018, "function main() {}");
  EXPECT_FALSE(windowless->iconicByWindow());
}

TEST_F(JsAddonTest, SignalHandlerExceptionsAreLogged) {
  AddonPtr addon = make(30019, "function main() { Sys.messageArrived.connect(function(m) { throw new Error('bad handler'); }); }");
  addon->start();
  // send returns true with data and false with a null pointer. A throwing signal handler is logged
  // with its own prefix, the add-on name, the file and the line.
  EXPECT_TRUE(addon->send("x", 1));
  EXPECT_TRUE(log.contains(QStringLiteral("[Script exception in a signal handler] addonId:30019 name:n file:%1main.js line:1 "
                                          "Error: bad handler").arg(addon->addonPath())))
      << log.lines().join(QLatin1Char('\n')).toStdString();
  EXPECT_FALSE(addon->send(nullptr, 3));
}

TEST_F(JsAddonTest, ProfilingWritesItsListWhenStopped) {
  AddonPtr addon = make(30020, "function main() {}");
  addon->setProfiling(true);
  // Profiling is switched on, but stop still writes list.js in the profiling folder even though no
  // profiler ran.
  addon->startProfiling();  // the engine has no profiler: nothing happens
  EXPECT_TRUE(addon->stop());
  const QString profiling = KsAddonHelper::namedFolder(QStringLiteral("profiling"));
  QFile list(profiling + QStringLiteral("list.js"));
  ASSERT_TRUE(list.open(QIODevice::ReadOnly));
  const QString line = QString::fromUtf8(list.readAll());
  const QString prefix = QStringLiteral("setTimeout(function() {window.InspectorBackend.addCPUProfile(JSON.parse(window.InspectorBackend.getFile('../profiling/30020/");
  ASSERT_TRUE(line.startsWith(prefix)) << line.toStdString();
  // Worked example: a line ending "30020/1234.js')));}, 100);" yields ms "1234". The whole line
  // must then match exactly, and 30020/1234.js must exist.
  const QString ms = line.mid(prefix.size()).section(QLatin1Char('.'), 0, 0);
  EXPECT_EQ(line, prefix + ms + QStringLiteral(".js')));}, 100);\n"));
  EXPECT_TRUE(QFileInfo::exists(profiling + QStringLiteral("30020/") + ms + QStringLiteral(".js")));
}

}  // namespace
