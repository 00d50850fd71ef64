// A program built with the Qt test main.
#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include "testing/WaitUntil.h"

namespace {

TEST(QtTestMain, MakesOneWidgetApplicationOnTheBuildsPlatform) {
  ASSERT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
  // Offscreen is the platform this program's build gives it.
  EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
}

TEST(QtTestMain, WaitUntilServesQtEvents) {
  bool fired = false;
  // A zero-delay timer fires only when Qt's events run, so the wait succeeds only if the pump
  // serves them.
  QTimer::singleShot(0, [&fired] { fired = true; });
  EXPECT_TRUE(ks_testing::WaitUntil([&] { return fired; }));
}

}  // namespace
