// The log of an add-on's refusals: one line each, at most 100 a second and then one line with the
// count of the rest; none lost when the add-on goes right after; and no text a script gives can
// start a line of its own.

#include "support/ScriptAddonFixture.h"

#include <QCoreApplication>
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
  addon->addScriptCode(QStringLiteral("refusals.js"),
                       QStringLiteral("for (var i = 0; i < 1000; ++i) {\n"
                                      "  try { Logger.objectName = 'x' + i; } catch (e) {}\n"
                                      "  try { Logger.deleteLater(); } catch (e) {}\n"
                                      "}\n"));
  ASSERT_TRUE(ks_testing::WaitUntil([&] { return log.contains(QStringLiteral("more refusals")); }));
  const QStringList lines = refusalLines();
  ASSERT_EQ(lines.size(), 101) << lines.join(QLatin1Char('\n')).toStdString();
  const QRegularExpression placed(QStringLiteral(R"(^\[Script refusal\] addonId:30001 file:refusals.js line:[23] )"));
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(placed.match(lines[i]).hasMatch()) << lines[i].toStdString();
  EXPECT_TRUE(lines[100].contains(QStringLiteral(" 1900 more refusals "))) << lines[100].toStdString();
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
