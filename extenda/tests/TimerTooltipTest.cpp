// "SingleShotTimer" and "ToolTip" from scripts.

#include "scriptproxy/DuiTooltipAdapter.h"
#include "scriptproxy/KsSingleShotTimerProxy.h"
#include "support/ScriptAddonFixture.h"
#include "uiforge/DuiFrameWindow.h"
#include "uiforge/DuiTextToolTip.h"

#include <QPointer>

using namespace extenda_test;

namespace {

// Each test starts with an add-on whose own source defines end(ms), and with the recorder's clock
// already started.
class TimerTooltipTest : public ScriptAddonFixture {
 protected:
  void SetUp() override {
    ScriptAddonFixture::SetUp();
    addon = make(30001, "function main() {}\n"
                        "function end(ms) { Sys.setTimeout(function() { Recorder.record('end'); }, ms); }\n");
    ASSERT_TRUE(addon);
    recorder.clock.start();
  }

  // True once the string 'end' has been recorded, compared by its type-tagged text.
  bool ended() {
    return ks_testing::WaitUntil([&] { return strictly(recorder.values).contains(QStringLiteral("QString end")); });
  }

  AddonPtr addon;
};

TEST_F(TimerTooltipTest, FiresOnceAfterItsIntervalAndNeverAgain) {
  // The second start() while the timer is running adds no second firing.
  run(addon.get(), "var t = new SingleShotTimer(100, function() { Recorder.stamp('fired'); }); t.start(); t.start(); end(300);");
  ASSERT_TRUE(ended());
  EXPECT_EQ(strictly(recorder.values), (QStringList {QStringLiteral("QString fired"), QStringLiteral("QString end")}));
  ASSERT_EQ(recorder.stamps.size(), 1);
  EXPECT_GE(recorder.stamps[0], 100);
  // Fired, it has no handler: starting it again runs nothing.
  recorder.values.clear();
  // end(150) is longer than the 100 ms interval, so a second firing would come before 'end'.
  run(addon.get(), "t.start(); end(150);");
  ASSERT_TRUE(ended());
  EXPECT_EQ(strictly(recorder.values), QStringList {QStringLiteral("QString end")});
}

TEST_F(TimerTooltipTest, StopBeforeFiringPreventsIt) {
  // stop() before start() does nothing harmful; stop() after start() cancels it. end(100) leaves
  // plenty of time past the 20 ms interval for a firing to show up.
  run(addon.get(), "var t = new SingleShotTimer(20, function() { Recorder.record('fired'); }); t.stop(); t.start(); t.stop(); end(100);");
  ASSERT_TRUE(ended());
  EXPECT_EQ(strictly(recorder.values), QStringList {QStringLiteral("QString end")});
}

TEST_F(TimerTooltipTest, ARunningTimerOutlivesItsVariableAndDiesWithItsAddon) {
  // The timer is reachable only from a finished closure. It fires even after two garbage
  // collections, so the running timer is held by something other than the script.
  run(addon.get(), "(function() { new SingleShotTimer(30, function() { Recorder.record('fired'); }).start(); })();"
                   "Sys.collectGarbage(); Sys.collectGarbage(); end(150);");
  ASSERT_TRUE(ended());
  EXPECT_EQ(strictly(recorder.values), (QStringList {QStringLiteral("QString fired"), QStringLiteral("QString end")}));

  // 60 s keeps it running when the add-on is destroyed below.
  run(addon.get(), "var long = new SingleShotTimer(60000, function() {}); long.start();");
  QPointer<QObject> running(KsScriptWrap::objectOf(run(addon.get(), "long")));
  ASSERT_TRUE(running);
  EXPECT_EQ(running->parent(), addon->engine());
  // Destroying the add-on destroys its engine, and with it the timer parented to that engine.
  addon.reset();
  EXPECT_TRUE(running.isNull());
}

TEST_F(TimerTooltipTest, AThrowingHandlerIsReportedAsACrashAndTheAddonGoesOn) {
  run(addon.get(),
      "function inner() { throw new Error('timer failure'); }\n"
      "function handler() { inner(); }\n"
      "new SingleShotTimer(10, handler).start(); end(80);");
  ASSERT_TRUE(ended());
  // One crash line is logged under "Addon", and the same text, prefixed "(false) ", under
  // "Assert".
  const QString crash = QStringLiteral("Addon Crash! Id: 30001 Version: 3, script crash in time event handler!");
  EXPECT_EQ(log.linesOf(QStringLiteral("Addon")).count(crash), 1);
  EXPECT_TRUE(log.linesOf(QStringLiteral("Assert")).contains(QStringLiteral("(false) ") + crash));
  QString callstack;
  // The whole stack is one log entry, innermost call first. Each frame carries its line in the
  // script (inner on 1, handler on 2) and ends with '\n'. The last such entry is kept.
  for (const QString& line : log.linesOf(QStringLiteral("Addon"))) {
    if (line.startsWith(QStringLiteral("  Callstack: "))) callstack = line;
  }
  EXPECT_TRUE(callstack.startsWith(QStringLiteral("  Callstack: inner() at 1\n  Callstack: handler() at 2\n")))
      << callstack.toStdString();
  EXPECT_TRUE(callstack.endsWith(QLatin1Char('\n')));
  EXPECT_TRUE(log.linesOf(QStringLiteral("Assert")).contains(QStringLiteral("(false) ") + callstack));
  EXPECT_FALSE(addon->engine()->hasUncaughtException());
}

TEST_F(TimerTooltipTest, ConstructionNeedsTwoArgumentsAndAFunction) {
  EXPECT_EQ(run(addon.get(), "try { new SingleShotTimer(100); } catch (e) { e.name + ': ' + e.message }").toString(),
            QStringLiteral("SyntaxError: no enough argument for SingleShotTimer."));
  // A second argument that is not a function fails when the timer's slot is connected. This also
  // logs a crash line for the add-on.
  EXPECT_EQ(run(addon.get(), "try { new SingleShotTimer(100, 5); } catch (e) { e.name + ': ' + e.message }").toString(),
            QStringLiteral("TypeError: KsSingleShotTimerProxy:connect timer slot failed!"));
  EXPECT_TRUE(log.linesOf(QStringLiteral("Addon"))
                  .contains(QStringLiteral("Addon Crash! Id: 30001 Version: 3, connect singleShotTimer slot failed!")));
}

TEST_F(TimerTooltipTest, EveryToolTipIsTheOneTooltip) {
  // Every ToolTip construction, in any add-on, yields the one DuiTooltipAdapter instance.
  EXPECT_TRUE(run(addon.get(), "new ToolTip() === new ToolTip()").toBool());
  AddonPtr other = make(30002, "function main() {}");
  EXPECT_EQ(KsScriptWrap::objectOf(run(other.get(), "new ToolTip()")), DuiTooltipAdapter::instance());
  EXPECT_EQ(run(addon.get(), "try { ToolTip(); } catch (e) { e.name + ': ' + e.message }").toString(),
            QStringLiteral("SyntaxError: should use new operator."));

  DuiFrameWindow window;
  window.resize(100, 100);
  // The window is shown so that the tooltip's position can be mapped to screen coordinates.
  window.show();
  auto* target = new DuiWidget(window.rootWidget());
  target->setGeometry(QRectF(10, 10, 40, 20));
  // Exposes the widget to the script as the global 'target'.
  addon->engine()->globalObject().setProperty(QStringLiteral("target"), addon->engine()->newQObject(target));
  run(addon.get(), "var tip = new ToolTip(); tip.attatchWidget(target); tip.showToolTip('hello tip');");
  DuiTextToolTip* shown = DuiTooltipAdapter::instance()->toolTip();
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->isVisible());
  EXPECT_EQ(shown->text(), QStringLiteral("hello tip"));
  EXPECT_EQ(shown->targetWidget(), target);
  // The tooltip sits 1 px below the target: x = 10, and y = 10 + 20 + 1 = 31 in viewport
  // coordinates, then mapped to global.
  EXPECT_EQ(shown->pos(), window.viewport()->mapToGlobal(QPoint(10, 31)));
  // Hiding it from the other add-on hides the same shared tooltip.
  run(other.get(), "new ToolTip().hideToolTip();");
  EXPECT_FALSE(shown->isVisible());
}

}  // namespace
