// The script object "Sys", driven from scripts.

#include "support/ScriptAddonFixture.h"
#include "support/TestProxies.h"
#include "uiforge/DuiApplication.h"
#include "uiforge/DuiFrameWindow.h"
#include "uiforge/DuiLabelWidget.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QPointer>

using namespace extenda_test;

namespace {

// Scripts of the timer cases call end(ms) last: 'end' is recorded that long after.
const QString kPreamble = QStringLiteral("function end(ms) { Sys.setTimeout(function() { Recorder.record('end'); }, ms); }\n");

// Fixture whose helpers run a script after kPreamble and block until that script's end(ms) timer
// has recorded 'end'. The add-on is kept in a field so test bodies can still inspect its engine
// afterwards.
class SysObjectTest : public ScriptAddonFixture {
 protected:
  // Runs the script in a fresh add-on and waits until it recorded 'end'.
  void runUntilEnd(const QString& script) {
    // Each call makes a new add-on. Timers left running by an earlier case in the loop below
    // therefore belong to another add-on, not to the one this case checks.
    addon = make(30001, "function main() {}");
    ASSERT_TRUE(addon);
    // Stamps are read as milliseconds from this start. Starting the clock before the script runs
    // can only make stamps larger, so the lower bounds in minStampsMs stay valid.
    recorder.clock.start();
    runUntilEndOn(addon.get(), script);
  }

  // Works on any add-on, so a test can keep using an add-on it set up itself. A result text
  // starting with "thrown: " is how run reports a script exception; that is also how
  // HostObjectsByName sees a TypeError.
  void runUntilEndOn(KsJsAddon* target, const QString& script) {
    const QScriptValue result = run(target, kPreamble + script);
    ASSERT_FALSE(result.toString().startsWith(QStringLiteral("thrown: "))) << result.toString().toStdString();
    // strictly turns each recorded value into text tagged with its type, so only the string 'end'
    // matches here. A bool or a number would not.
    ASSERT_TRUE(ks_testing::WaitUntil([&] { return strictly(recorder.values).contains(QStringLiteral("QString end")); }));
  }

  AddonPtr addon;
};

// One timer scenario: the script, the values it must record in order, and a lower bound for each
// Recorder.stamp call.
struct TimerCase {
  const char* what;
  const char* script;
  QVariantList expected;
  QList<double> minStampsMs;  // lower bounds of the stamped calls, in order
};

TEST_F(SysObjectTest, TimeoutsAndIntervals) {
  // Delays under 4 ms are raised to 4, so three firings of a 1 ms interval stamp no earlier than
  // 4, 8 and 12 ms. Each clear function answers true only for an id of its own kind, and a timer's
  // id stays valid inside its own callback. Every end(ms) is longer than the timers in its case,
  // so 'end' is recorded last.
  const TimerCase cases[] = {
      {"setTimeout(f, 1) fires once after at least 4 ms",
       "Sys.setTimeout(function() { Recorder.stamp('t'); }, 1); end(60);",
       {QStringLiteral("t"), QStringLiteral("end")}, {4}},
      {"setInterval(f, 1) fires every 4 ms or more",
       "var n = 0; var id = Sys.setInterval(function() { Recorder.stamp('i'); if (++n == 3) Sys.clearInterval(id); }, 1); end(80);",
       {QStringLiteral("i"), QStringLiteral("i"), QStringLiteral("i"), QStringLiteral("end")}, {4, 8, 12}},
      {"clearTimeout of an interval's id is false and the interval keeps running",
       "var n = 0; var id = Sys.setInterval(function() {"
       "  if (++n == 2) { Recorder.record(Sys.clearTimeout(id)); Recorder.record(Sys.clearInterval(id)); } }, 5); end(100);",
       {false, true, QStringLiteral("end")}, {}},
      {"clearInterval of a timeout's id is false and the timeout still fires",
       "var id = Sys.setTimeout(function() { Recorder.record('t'); }, 20); Recorder.record(Sys.clearInterval(id)); end(80);",
       {false, QStringLiteral("t"), QStringLiteral("end")}, {}},
      {"setTimeout(f, 10, obj) calls f with this bound to obj",
       "var obj = { name: 'obj' }; Sys.setTimeout(function() { Recorder.record(this.name); }, 10, obj); end(60);",
       {QStringLiteral("obj"), QStringLiteral("end")}, {}},
      {"setTimeout(f) throws and no timer runs",
       "try { Sys.setTimeout(function() { Recorder.record('ran'); }); } catch (e) { Recorder.record(e.name + ': ' + e.message); } end(60);",
       {QStringLiteral("TypeError: insufficent arguments!"), QStringLiteral("end")}, {}},
      {"a timer proc that is no function throws",
       "try { Sys.setInterval(5, 10); } catch (e) { Recorder.record(e.name + ': ' + e.message); } end(60);",
       {QStringLiteral("TypeError: invalid timer proc received!"), QStringLiteral("end")}, {}},
      {"clearing an unknown id is false",
       "Recorder.record(Sys.clearTimeout(12345)); Recorder.record(Sys.clearInterval(-1)); end(10);",
       {false, false, QStringLiteral("end")}, {}},
      {"a timeout that clears itself runs once",
       "var id = Sys.setTimeout(function() { Recorder.record(Sys.clearTimeout(id)); }, 5); end(60);",
       {true, QStringLiteral("end")}, {}},
      {"an interval that clears itself stops",
       "var id = Sys.setInterval(function() { Recorder.record(Sys.clearInterval(id)); }, 5); end(60);",
       {true, QStringLiteral("end")}, {}},
      {"a throwing callback is logged and the timers go on",
       "Sys.setTimeout(function() { throw new Error('in a timer'); }, 5); end(40);",
       {QStringLiteral("end")}, {}},
  };
  for (const TimerCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The recorder is shared by all cases of this test and is not reset between them, so values
    // and stamps are emptied here by hand.
    recorder.values.clear();
    recorder.stamps.clear();
    runUntilEnd(QString::fromUtf8(c.script));
    EXPECT_EQ(strictly(recorder.values), strictly(c.expected));
    // ASSERT rather than EXPECT, so the loop below never indexes past the stamps that were
    // recorded.
    ASSERT_EQ(recorder.stamps.size(), c.minStampsMs.size());
    for (int i = 0; i < c.minStampsMs.size(); ++i) EXPECT_GE(recorder.stamps[i], c.minStampsMs[i]) << i;
    // This holds even in the throwing case: the timer's error is logged instead of being left
    // pending on the engine.
    EXPECT_FALSE(addon->engine()->hasUncaughtException());
  }
  // The log builds up across the whole loop, so it is checked once, after the last case has thrown
  // 'in a timer'.
  EXPECT_TRUE(log.contains(QStringLiteral("Error: in a timer")));
}

// Both functions are given 10 ms, yet each tick comes at least 50 ms apart and runs every
// registered function in registration order. Hence f, g, f, g, with the first f stamped at 50 ms
// or later and the second f at 100 ms or later.
TEST_F(SysObjectTest, StartTimerRunsEveryFunctionGivenEvery50MsAtLeast) {
  addon = make(30001, "function main() {}");
  recorder.clock.start();
  run(addon.get(),
      "Sys.startTimer(10, function() { Recorder.stamp('f'); });"
      "Sys.startTimer(10, function() { Recorder.stamp('g'); });");
  // Four values means two full ticks of both functions.
  ASSERT_TRUE(ks_testing::WaitUntil([&] { return recorder.values.size() >= 4; }));
  run(addon.get(), "Sys.stopTimer();");
  // Kept only for the failure message below, where it shows how many values had come in before
  // stopping.
  const int stopped = recorder.values.size();
  EXPECT_EQ(recorder.values.mid(0, 4), (QVariantList {QStringLiteral("f"), QStringLiteral("g"), QStringLiteral("f"),
                                                       QStringLiteral("g")}));
  EXPECT_GE(recorder.stamps[0], 50);
  EXPECT_GE(recorder.stamps[2], 100);
  recorder.values.clear();
  // end(120) spans more than two 50 ms periods, so a timer still running would record f and g
  // again before 'end'.
  runUntilEndOn(addon.get(), "end(120);");
  EXPECT_EQ(recorder.values.size(), 1) << stopped;  // only 'end': stopped
}

TEST_F(SysObjectTest, ACallbackThatRemovesItsAddonEndsThere) {
  // release() takes the add-on away from AddonPtr so that only its own release() ends it. The
  // QPointer turns null once the object is destroyed.
  AddonPtr made = make(30002, "function main() {}");
  QPointer<KsJsAddon> alive(made.get());
  KsJsAddon* raw = made.release();
  // Runs inside the interval callback, so the add-on is released while its own script is still on
  // the stack.
  recorder.onPoke = [raw] { raw->release(); };
  run(raw, "Sys.setInterval(function() { Recorder.record('tick'); Recorder.poke(); Recorder.record('after'); }, 5);");
  ASSERT_TRUE(ks_testing::WaitUntil([&] { return alive.isNull(); }));
  // Neither 'after' nor a second tick is recorded: the callback stops at poke() and the interval
  // never fires again.
  EXPECT_EQ(recorder.values, QVariantList {QStringLiteral("tick")});
}

TEST_F(SysObjectTest, FactsAboutTheAddonAndTheHost) {
  // Feeds Sys.productInfo; it is read back as 'version' below.
  common->products.insert(QStringLiteral("version"), QStringLiteral("6.1.2"));
  TestChannelWindow channelWindow;
  channelWindow.setIconic(true);
  // Sys.iconic and Sys.visible are both checked against this iconic window.
  channel->window = &channelWindow;
  addon = make(30001, "function main() {}");
  // All facts run in the same add-on in this order, so the setTemplate(true) entry comes after
  // isTemplate has been seen false. With no current user path set, currentUserPath is the data
  // home plus "/kestrin/veyo/user/". messageBox answers undefined, which becomes an invalid
  // QVariant.
  const struct {
    const char* expression;
    QVariant expected;
  } facts[] = {
      {"Sys.addonPathHeader()", QStringLiteral("*30001/")},
      {"Sys.addonId()", QStringLiteral("30001")},
      {"Sys.addonPath()", addon->addonPath()},
      {"Sys.isDebugging()", false},
      {"Sys.sdkVersion()", 10100},
      {"Sys.productInfo('version')", QStringLiteral("6.1.2")},
      {"Sys.productInfo('unknown')", QString()},
      {"Sys.currentUserPath()", QString::fromStdString(home.dataHome().string()) + QStringLiteral("/kestrin/veyo/user/")},
      {"Sys.iconic", true},
      {"Sys.visible", false},
      {"Sys.isTemplate()", false},
      {"Sys.setTemplate(true); Sys.isTemplate()", true},
      {"Sys.textLength(Font('DejaVu Sans', 12), 'Veyo')", QFontMetrics(QFont(QStringLiteral("DejaVu Sans"), 12)).horizontalAdvance(QStringLiteral("Veyo"))},
      {"Sys.messageBox('t', 'x', 'ok')", QVariant()},
  };
  for (const auto& fact : facts) {
    EXPECT_EQ(run(addon.get(), QString::fromUtf8(fact.expression)).toVariant(), fact.expected) << fact.expression;
  }
  // An explicit current user path replaces the default and gets a trailing slash: "/srv/user/7" is
  // read back as "/srv/user/7/".
  DuiApplication::instance()->setCurrentUserPath(QStringLiteral("/srv/user/7"));
  EXPECT_EQ(run(addon.get(), QStringLiteral("Sys.currentUserPath()")).toString(), QStringLiteral("/srv/user/7/"));
  // An empty path puts the default back for the tests that follow.
  DuiApplication::instance()->setCurrentUserPath(QString());
  // With the service root unset, productInfo answers an empty string even for the key inserted
  // above.
  KsServiceRoot::set(nullptr);
  EXPECT_EQ(run(addon.get(), QStringLiteral("Sys.productInfo('version')")).toString(), QString());
}

TEST_F(SysObjectTest, PlatformVersionAndLaunchesReachTheHost) {
  // With true, the test connection component can be created, and TestOpConnection records each
  // host call as text.
  TestOpConnection::registerFactory(true);
  addon = make(30001, "function main() {}");
  run(addon.get(), "Sys.setPlatformVersion(9); Sys.launchApplication('1.2.3.4', 'tool.exe');");
  // The composed parameters carry the tool name, the add-on's path and the 9 given to
  // setPlatformVersion.
  EXPECT_TRUE(TestOpConnection::calls().contains(QStringLiteral("composeParam 2 tool.exe %1 9 0").arg(addon->addonPath())))
      << TestOpConnection::calls().join(QLatin1Char('|')).toStdString();
  // Without a third argument the parameter ends at ';'; with '-x' the argument follows the ';'.
  EXPECT_TRUE(TestOpConnection::calls().contains(QStringLiteral("setParam param;")));
  run(addon.get(), "Sys.launchApplication('1.2.3.4', 'game.dll', '-x');");
  EXPECT_TRUE(TestOpConnection::calls().contains(QStringLiteral("setParam param;-x")));
  EXPECT_TRUE(TestOpConnection::calls().contains(QStringLiteral("setPath ") + programPath + QStringLiteral("veyoexternal")));
}

TEST_F(SysObjectTest, HostObjectsByNameShared_PerAddon_AndBuiltInOnly) {
  SharedTestProxy shared(QStringLiteral("Shared"));
  PerAddonTestProxy perAddon(QStringLiteral("PerAddon"));
  BuiltInOnlyTestProxy account(QStringLiteral("BuiltInOnly"));
  // Each proxy is registered by name. Sys.getObject looks it up by that name and applies the
  // proxy's sharing rule.
  for (KsScriptObjectProxy* proxy : std::initializer_list<KsScriptObjectProxy*> {&shared, &perAddon, &account}) {
    getScriptObjectManager()->registeScriptObjectProxy(proxy);
  }
  AddonPtr first = make(30001, "function main() {}");
  AddonPtr second = make(30002, "function main() {}");
  AddonPtr builtIn = make(30003, "function main() {}", KsAddon::BuildIn);
  // A shared proxy gives every add-on the host's own object.
  EXPECT_EQ(run(first.get(), "Sys.getObject('Shared').hello()").toString(), QStringLiteral("shared Shared"));
  // A per-add-on proxy gives each add-on its own clone, which knows its owner's id: 30001 here and
  // 30002 on the next line.
  EXPECT_EQ(run(first.get(), "Sys.getObject('PerAddon').owner()").toUInt32(), 30001u);
  EXPECT_EQ(run(second.get(), "Sys.getObject('PerAddon').owner()").toUInt32(), 30002u);
  // Asking again in the same add-on returns the same clone, not a new one.
  EXPECT_TRUE(run(first.get(), "Sys.getObject('PerAddon') === Sys.getObject('PerAddon')").toBool());
  // The add-on's clone is the host's object all the same: what QObject gives it is not the script's.
  EXPECT_EQ(run(first.get(), "Sys.getObject('PerAddon').objectName = 'kept'").toString(),
            QStringLiteral("thrown: TypeError: objectName of PerAddonTestProxy cannot be changed: it is not the add-on's"));
  // The refused assignment left objectName empty.
  EXPECT_EQ(run(first.get(), "Sys.getObject('PerAddon').objectName").toString(), QString());
  // A built-in-only proxy answers null to an ordinary add-on, the same as an unknown name does
  // below; only the add-on made with KsAddon::BuildIn gets it.
  EXPECT_TRUE(run(first.get(), "Sys.getObject('BuiltInOnly')").isNull());
  EXPECT_EQ(run(builtIn.get(), "Sys.getObject('BuiltInOnly').hello()").toString(), QStringLiteral("shared BuiltInOnly"));
  EXPECT_TRUE(run(first.get(), "Sys.getObject('Nothing')").isNull());
}

TEST_F(SysObjectTest, WindowsAndPanelsFromScripts) {
  TestChannelWindow channelWindow;
  channel->window = &channelWindow;
  // The files are packed into the add-on's archive. Scripts address them through the "*30001/"
  // header that Sys.addonPathHeader returns.
  const KsUtility::zip::MemoryEntries files {
      qMakePair(QStringLiteral("ui/main.xml"), QByteArray("<window name=\"w\" width=\"20\" height=\"20\"/>")),
      qMakePair(QStringLiteral("ui/panel.xml"), QByteArray("<widget><DuiLabelWidget name=\"label\" text=\"hi\"/></widget>"))};
  addon = make(30001, "function main() {}", KsAddon::OrdinaryUnlisted, files);
  // createWindowEx parents the new window to the channel's window.
  QObject* parented = KsScriptWrap::objectOf(run(addon.get(), "Sys.createWindowEx('*30001/ui/main.xml')"));
  ASSERT_NE(parented, nullptr);
  EXPECT_EQ(qobject_cast<QWidget*>(parented)->parentWidget(), &channelWindow);
  QObject* loose = KsScriptWrap::objectOf(run(addon.get(), "Sys.createWindowWithoutParent('*30001/ui/main.xml')"));
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(qobject_cast<QWidget*>(loose)->parentWidget(), nullptr);
  // createWindow answers a bool instead of the window. Called again with the same file, it answers
  // false.
  EXPECT_TRUE(run(addon.get(), "Sys.createWindow('*30001/ui/main.xml')").toBool());
  EXPECT_FALSE(run(addon.get(), "Sys.createWindow('*30001/ui/main.xml')").toBool());
  // Window is read only after createWindow succeeded. The panel's label must end up inside that
  // window's root widget.
  EXPECT_TRUE(run(addon.get(), "Sys.createWidget('*30001/ui/panel.xml', Window.rootWidget())").toBool());
  auto* window = qobject_cast<DuiFrameWindow*>(KsScriptWrap::objectOf(run(addon.get(), "Window")));
  ASSERT_NE(window, nullptr);
  EXPECT_NE(window->rootWidget()->findChild<DuiLabelWidget*>(QStringLiteral("label")), nullptr);
  EXPECT_TRUE(run(addon.get(), "typeof Panel").toString() == QStringLiteral("undefined"));  // no global is set
  EXPECT_FALSE(run(addon.get(), "Sys.createWidget('*30001/ui/panel.xml', Sys)").toBool());  // Sys is no widget
  // A parent given as a string is refused as well. At least one of these refusals logs "widget is
  // null.".
  EXPECT_FALSE(run(addon.get(), "Sys.createWidget('*30001/ui/panel.xml', 'noSuchPanel')").toBool());
  EXPECT_TRUE(log.contains(QStringLiteral("widget is null.")));
}

TEST_F(SysObjectTest, OpenUrlOpensOnlyWebPages) {
  const QString folder = QString::fromStdString(home.path().string());
  QDir().mkpath(folder + QStringLiteral("/bin"));
  QFile opener(folder + QStringLiteral("/bin/xdg-open"));
  ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
  opener.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$HOME/opened.tmp\" && mv \"$HOME/opened.tmp\" \"$HOME/opened\"\n");
  opener.close();
  // It must be executable for the PATH lookup to run it.
  opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  home.setEnv("PATH", (folder + QStringLiteral("/bin:")).toStdString() + qgetenv("PATH").toStdString());
  addon = make(30001, "function main() {}");
  // A file URL is refused with false and a log line, and never reaches the opener.
  EXPECT_FALSE(run(addon.get(), "Sys.openUrl('file:///etc/passwd')").toBool());
  EXPECT_TRUE(log.contains(QStringLiteral("cannot open file:///etc/passwd")));
  EXPECT_TRUE(run(addon.get(), "Sys.openUrl('https://example.com/x')").toBool());
  QFile opened(folder + QStringLiteral("/opened"));
  // The opener runs outside this process, so the test polls for the renamed file.
  ASSERT_TRUE(ks_testing::WaitUntil([&] { return opened.exists(); }));
  ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
  EXPECT_EQ(opened.readAll(), QByteArray("https://example.com/x\n"));
}

}  // namespace
