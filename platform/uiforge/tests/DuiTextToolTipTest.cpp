/*
 * Checks that a text tooltip is a frameless top-level window placed just below the widget it
 * follows and draws its text. When that widget is gone, it appears beside the mouse cursor
 * instead.
 */
#include "support/UiTestSupport.h"
#include "uiforge/DuiFrameWindow.h"
#include "uiforge/DuiTextToolTip.h"

#include <QCursor>
#include <QImage>

#include <gtest/gtest.h>

using namespace uiforge_test;

namespace {

TEST(DuiTextToolTipTest, ShowsItsTextBelowTheWidgetItFollows) {
  DuiFrameWindow window;
  window.move(100, 200);
  window.resize(300, 200);
  window.show();
  auto* target = new DuiWidget(window.rootWidget());
  target->setGeometry(QRectF(20, 30, 50, 10));
  DuiTextToolTip tip;
  EXPECT_TRUE(tip.isWindow());
  EXPECT_TRUE(tip.windowFlags() & Qt::FramelessWindowHint);
  tip.setTargetWidget(target);
  tip.forceShowToolTip(QStringLiteral("提示 tip"));
  EXPECT_TRUE(tip.isVisible());
  EXPECT_EQ(tip.text(), QStringLiteral("提示 tip"));
  // The target spans y 30 to 40 in the viewport, so y 41 is the first row below it; x stays at the
  // target's left edge, 20.
  const QPoint below = window.viewport()->mapToGlobal(QPoint(20, 41));
  EXPECT_EQ(tip.pos(), below);
  // Something is drawn besides the background.
  const QImage shot = tip.grab().toImage();
  const QRgb background = shot.pixel(1, 1);
  bool drawn = false;
  // Any pixel that differs from the corner pixel counts as drawn text.
  for (int y = 0; y < shot.height() && !drawn; ++y) {
    for (int x = 0; x < shot.width() && !drawn; ++x) drawn = shot.pixel(x, y) != background;
  }
  EXPECT_TRUE(drawn);
  tip.forceHideTooltip();
  EXPECT_FALSE(tip.isVisible());
}

TEST(DuiTextToolTipTest, WithoutAWidgetItAppearsBesideTheMouse) {
  DuiTextToolTip tip;
  {
    DuiWidget gone;
    tip.setTargetWidget(&gone);
  }
  // The target was destroyed while still set, and targetWidget() then reads null.
  EXPECT_EQ(tip.targetWidget(), nullptr);
  tip.forceShowToolTip(QStringLiteral("x"));
  // With no target the tip sits 16 pixels right of and below the cursor position.
  EXPECT_EQ(tip.pos(), QCursor::pos() + QPoint(16, 16));
}

}  // namespace
