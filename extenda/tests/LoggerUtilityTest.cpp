// "Logger" and "Utility" from scripts.

#include "scriptproxy/KsUtilityScriptObjectProxy.h"
#include "support/GzipData.h"
#include "support/ScriptAddonFixture.h"
#include "uiforge/DuiFrameWindow.h"
#include "uiforge/KsBinaryStream.h"

#include <QCursor>
#include <QFile>

#include <mutex>

using namespace extenda_test;

namespace {

// The process's peak resident memory, which clearPeak() sets back to what it uses now.
qint64 peakResidentKb() {
  // Reads the kB figure from the VmHWM line, so "VmHWM:   12345 kB" gives 12345 once the label is
  // cut off and the rest is trimmed and split at the first space. It returns -1 when the file
  // cannot be opened or has no such line.
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
  }
  return -1;
}

// Succeeds only when the file opens for writing and exactly one byte is written. The bomb test
// asserts on this, since without a reset its growth would be measured against an older peak.
bool clearPeak() {
  QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
  return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

// Shared between captureDebug and the test that reads the captured lines. The mutex guards the
// list because Qt may call a message handler from any thread.
std::mutex g_debugMutex;
QStringList g_debugLines;

void captureDebug(QtMsgType type, const QMessageLogContext&, const QString& text) {
  std::lock_guard<std::mutex> lock(g_debugMutex);
  // Only debug messages are kept and other message types are dropped, so the test looks for its
  // text among plain debug output alone.
  if (type == QtDebugMsg) g_debugLines << text;
}

class LoggerUtilityTest : public ScriptAddonFixture {
 protected:
  void SetUp() override {
    ScriptAddonFixture::SetUp();
    // Each test starts with a fresh add-on of id 30001 whose script only defines an empty main.
    // The engine is kept for the stream and global helpers.
    addon = make(30001, "function main() {}");
    ASSERT_TRUE(addon);
    engine = addon->engine();
  }

  // A stream global of the script holding the bytes, as if the script had made it.
  void setStream(const char* name, const QByteArray& bytes) {
    // Hands the stream to the engine with ScriptOwnership, so the test keeps no pointer to it and
    // reads it back by name through streamBytes.
    engine->globalObject().setProperty(QString::fromLatin1(name),
                                       KsScriptWrap::scriptObject(engine, new KsBinaryStream(bytes), QScriptEngine::ScriptOwnership));
  }

  QByteArray streamBytes(const char* name) {
    auto* stream = qobject_cast<KsBinaryStream*>(KsScriptWrap::objectOf(engine->globalObject().property(QString::fromLatin1(name))));
    return stream ? stream->data() : QByteArray("<none>");
  }

  AddonPtr addon;
  QScriptEngine* engine { nullptr };
};

TEST_F(LoggerUtilityTest, PermanentLogLinesCarryTheirFilterAndTheDebugLogGoesToQt) {
  run(addon.get(), "Logger.permanentLog('e2e', 'hello');");
  QStringList lines;
  // Only Addon log lines containing "from js" are kept, so other lines the add-on writes do not
  // break the exact one-line comparison.
  for (const QString& line : log.linesOf(QStringLiteral("Addon"))) {
    if (line.contains(QStringLiteral("from js"))) lines << line;
  }
  EXPECT_EQ(lines, QStringList {QStringLiteral("from js: e2e hello")});

  // The capture handler is installed just around the Logger.log call, and the previous handler is
  // put back before the lines are read under the lock.
  const QtMessageHandler previous = qInstallMessageHandler(captureDebug);
  run(addon.get(), "Logger.log('to the debug output');");
  qInstallMessageHandler(previous);
  std::lock_guard<std::mutex> lock(g_debugMutex);
  EXPECT_TRUE(g_debugLines.contains(QStringLiteral("to the debug output"))) << g_debugLines.join(QLatin1Char('|')).toStdString();

  // A second add-on must see the same Logger object but get a Utility object of its own.
  AddonPtr other = make(30002, "function main() {}");
  EXPECT_EQ(KsScriptWrap::objectOf(other->engine()->globalObject().property(QStringLiteral("Logger"))),
            KsScriptWrap::objectOf(engine->globalObject().property(QStringLiteral("Logger"))));
  EXPECT_NE(KsScriptWrap::objectOf(other->engine()->globalObject().property(QStringLiteral("Utility"))),
            KsScriptWrap::objectOf(engine->globalObject().property(QStringLiteral("Utility"))));
}

TEST_F(LoggerUtilityTest, UnCompressInflatesGzipAndCompressNeverWorks) {
  setStream("src", ks_test_bombs::GzipOf("inflated text"));
  setStream("des", "old");
  // The gzip source inflates into des, replacing its old bytes, and the script's own readRaw sees
  // the same text.
  EXPECT_TRUE(run(addon.get(), "Utility.unCompress(src, des, 7)").toBool());
  EXPECT_EQ(streamBytes("des"), QByteArray("inflated text"));
  EXPECT_EQ(run(addon.get(), "des.readRaw()").toString(), QStringLiteral("inflated text"));
  setStream("bad", "not gzip");
  // Bad gzip, a null source and compress all return false, and none of them change des, which
  // still holds the earlier result.
  EXPECT_FALSE(run(addon.get(), "Utility.unCompress(bad, des, 0)").toBool());
  EXPECT_FALSE(run(addon.get(), "Utility.unCompress(null, des, 0)").toBool());
  EXPECT_FALSE(run(addon.get(), "Utility.compress(src, des, 0)").toBool());
  EXPECT_EQ(streamBytes("des"), QByteArray("inflated text"));
}

TEST_F(LoggerUtilityTest, AGzipBombIsRefusedWithinBoundedMemory) {
  // The bomb inflates to one byte over the limit. The peak is reset before measuring, so growth
  // must stay under 32 * 1024 kB counted from this point.
  setStream("bomb", ks_test_bombs::GzipOfZeros(KsUtilityScriptObjectProxy::kMaxUncompressedBytes + 1));
  setStream("des", "untouched");
  ASSERT_TRUE(clearPeak());
  const qint64 before = peakResidentKb();
  EXPECT_FALSE(run(addon.get(), "Utility.unCompress(bomb, des, 0)").toBool());
  const qint64 grown = peakResidentKb() - before;
  EXPECT_LT(grown, 32 * 1024) << grown << " kB";
  EXPECT_EQ(streamBytes("des"), QByteArray("untouched"));
}

TEST_F(LoggerUtilityTest, CoordinatesGoThroughTheHostAndNeedBothXAndY) {
  DuiFrameWindow window;
  auto* widget = new DuiWidget(window.rootWidget());
  widget->setPos(30, 40);
  engine->globalObject().setProperty(QStringLiteral("w"), engine->newQObject(widget));
  const struct {
    const char* call;
    const char* expected;
  } cases[] = {
      {"Utility.toScreenCoordinate(w, {x: 1, y: 2})", "1031,542"},
      {"Utility.toScreenCoordinate(w, {x: 1})", "0,0"},
      {"Utility.toScreenCoordinate(w, 5)", "0,0"},
      {"Utility.toScreenCoordinate(null, {x: 1, y: 2})", "0,0"},
      {"Utility.toWidgetCoordinate(w, {x: 1031, y: 542})", "1,2"},
      {"Utility.toWidgetCoordinate(w, {y: 2})", "0,0"},
  };
  // Each case prints the returned point as "x,y". A point lacking x or y, a number in place of a
  // point, or a null widget gives "0,0", and toWidgetCoordinate maps 1031,542 back to 1,2 on the
  // same widget.
  for (const auto& c : cases) {
    EXPECT_EQ(run(addon.get(), QStringLiteral("var p = %1; p.x + ',' + p.y").arg(QString::fromUtf8(c.call))).toString(),
              QString::fromUtf8(c.expected))
        << c.call;
  }
  // cursorPos must match QCursor::pos read just before the call, in the same x,y form.
  const QPoint cursor = QCursor::pos();
  EXPECT_EQ(run(addon.get(), "var p = Utility.cursorPos(); p.x + ',' + p.y").toString(),
            QStringLiteral("%1,%2").arg(cursor.x()).arg(cursor.y()));
  KsServiceRoot::set(nullptr);  // no host: no conversion
  EXPECT_EQ(run(addon.get(), "var p = Utility.toScreenCoordinate(w, {x: 1, y: 2}); p.x + ',' + p.y").toString(),
            QStringLiteral("0,0"));
}

TEST_F(LoggerUtilityTest, TopmostKeepsTheWindowWhereItWas) {
  DuiFrameWindow window;
  window.setGeometry(40, 50, 120, 80);
  window.show();
  KsScriptWrap::adopt(engine, &window);  // a window the add-on made
  engine->globalObject().setProperty(QStringLiteral("win"), engine->newQObject(&window));
  // Setting topmost keeps the window visible with its 40,50 120x80 geometry, and
  // WA_ShowWithoutActivating is unset again afterwards.
  run(addon.get(), "Utility.setWindowTopmost(win, true);");
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.geometry(), QRect(40, 50, 120, 80));
  EXPECT_FALSE(window.testAttribute(Qt::WA_ShowWithoutActivating));  // put back as it was
  run(addon.get(), "Utility.setWindowTopmost(win, false);");
  EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(window.geometry(), QRect(40, 50, 120, 80));
  window.hide();
  run(addon.get(), "Utility.setWindowTopmost(win, true);");
  EXPECT_FALSE(window.isVisible());  // a hidden window stays hidden
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  run(addon.get(), "Utility.setWindowTopmost(Utility, true);");  // not a window: nothing happens
}

}  // namespace
