// The log of an add-on's refusals: one line each, at most 100 a second and then one line with the
// count of the rest; none lost when the add-on goes right after; and no text a script gives can
// start a line of its own.

#include "support/ScriptAddonFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>

using namespace extenda_test;

namespace {

const KsUtility::zip::MemoryEntries kFiles {qMakePair(
    QStringLiteral("ui/main.xml"), QByteArray("<window name=\"main\" width=\"60\" height=\"40\"><DuiWidget name=\"box\"/></window>"))};

// What the host signals to the add-on's handlers.
class Bell : public QObject {
  Q_OBJECT

 signals:
  void rang();
};

class RefusalLogTest : public ScriptAddonFixture {
 protected:
  QStringList refusalLines(const QString& addon = QStringLiteral("30001")) const {
    return log.lines().filter(QRegularExpression(QStringLiteral(R"(^\[Script refusal\] addonId:%1 )").arg(addon)));
  }
};

TEST_F(RefusalLogTest, PastAHundredLinesASecondOneLineCountsTheRest) {
  AddonPtr addon = make(30001, "function main() {}");
  QElapsedTimer took;
  took.start();
  addon->addScriptCode(QStringLiteral("refusals.js"),
                       QStringLiteral("for (var i = 0; i < 1000; ++i) {\n"
                                      "  try { Logger.objectName = 'x' + i; } catch (e) {}\n"
                                      "  try { Logger.deleteLater(); } catch (e) {}\n"
                                      "}\n"));
  // On a slow machine the 2000 refusals may span more than one second: what holds whatever they take.
  const QRegularExpression placed(QStringLiteral(R"(^\[Script refusal\] addonId:30001 file:refusals.js line:[23] )"));
  const QRegularExpression counted(
      QStringLiteral(R"(^\[Script refusal\] addonId:30001 ([1-9]\d*) more refusals within a second, not logged one by one$)"));
  int oneByOne = 0;
  int countLines = 0;
  qint64 total = 0;
  ASSERT_TRUE(ks_testing::WaitUntil([&] {
    oneByOne = countLines = 0;
    total = 0;
    for (const QString& line : refusalLines()) {
      const QRegularExpressionMatch count = counted.match(line);
      if (count.hasMatch()) {
        ++countLines;
        total += count.captured(1).toLongLong();
      } else {
        ++oneByOne;
        ++total;
      }
    }
    return total >= 2000;
  }));
  const qint64 seconds = took.elapsed() / 1000;
  const QStringList lines = refusalLines();
  EXPECT_EQ(total, 2000) << lines.join(QLatin1Char('\n')).toStdString();
  EXPECT_GE(countLines, 1);
  EXPECT_LE(oneByOne, 100 * (seconds + 1));
  // A count ends a second that logged its 100 lines one by one.
  int sinceCount = 0;
  for (const QString& line : lines) {
    if (counted.match(line).hasMatch()) {
      EXPECT_GE(sinceCount, 100) << line.toStdString();
      sinceCount = 0;
    } else {
      EXPECT_TRUE(placed.match(line).hasMatch()) << line.toStdString();
      ++sinceCount;
    }
  }
  // A second later the add-on has its lines again.
  log.clear();
  ASSERT_TRUE(ks_testing::WaitUntil([&] {
    run(addon.get(), "try { Logger.deleteLater(); } catch (e) {}");
    return !log.lines().filter(QStringLiteral("deleteLater of KsLoggerScriptObjectProxy")).isEmpty();
  }));
}

TEST_F(RefusalLogTest, ARefusalJustBeforeTheAddonGoesIsLogged) {
  Bell bell;
  AddonPtr addon = make(30001, "function main() {}");
  addon->addGlobalObject("Bell", &bell, QScriptEngine::QtOwnership);
  run(addon.get(), "Bell.rang.connect(function() {\n try { Logger.objectName = 'x'; } catch (e) {}\n});");
  emit bell.rang();
  addon.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  const QStringList lines = refusalLines();
  ASSERT_EQ(lines.size(), 1) << log.lines().join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(lines[0].contains(QStringLiteral(" line:2 objectName of KsLoggerScriptObjectProxy cannot be changed")))
      << lines[0].toStdString();
}

TEST_F(RefusalLogTest, NoTextAScriptGivesStartsALine) {
  AddonPtr addon = make(30001, "function main() {}", KsAddon::OrdinaryUnlisted, kFiles);
  ASSERT_TRUE(addon->createWindow(QStringLiteral("*30001/ui/main.xml")));
  const QString forged = QStringLiteral("\\n[Script refusal] addonId:99 file:x.js line:1 forged\\r\\u2028");
  addon->addScriptCode(QStringLiteral("forge.js"), QStringLiteral("Logger.permanentLog('f', 'm%1');\n"
                                                                  "Window.objectName = 'w%1';\n"
                                                                  "try { Window.deleteLater(); } catch (e) {}\n"
                                                                  "throw new Error('e%1');\n")
                                                       .arg(forged));
  int escaped = 0;
  for (const QString& line : log.lines()) {
    for (const QChar c : {QChar('\n'), QChar('\r'), QChar(0x2028)}) EXPECT_FALSE(line.contains(c)) << line.toStdString();
    EXPECT_FALSE(line.startsWith(QStringLiteral("[Script refusal] addonId:99")));
    if (line.contains(QStringLiteral("\\n[Script refusal] addonId:99 file:x.js line:1 forged\\r\\u2028"))) ++escaped;
  }
  EXPECT_EQ(escaped, 3) << log.lines().join(QLatin1Char('\n')).toStdString();  // the text, the refusal, the error
}

}  // namespace

#include "RefusalLogTest.moc"
