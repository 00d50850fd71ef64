/*
 * Checks GdiplusStartup and GdiplusShutdown: a start hands back a non-zero token and leaves a
 * QApplication running, wrong versions and missing arguments are refused, and start-ups nest by
 * token. Calls made while nothing is started fail with GdiplusNotInitialized, while objects made
 * earlier can still be deleted. The tests use plain TEST rather than the drawing fixture; the last
 * one calls StopGdiplus first and StartGdiplus at its end around its own start-ups.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "support/GdiplusFixture.h"

using namespace Gdiplus;

namespace {

// Fills version, debug callback, background-thread suppression and codec suppression; only version
// 1 is accepted.
GdiplusStartupInput Input(UINT version = 1) { return GdiplusStartupInput {version, nullptr, FALSE, FALSE}; }

TEST(StartupTest, MakesTheQtApplicationItNeeds) {
  ULONG_PTR token = 0;
  const GdiplusStartupInput input = Input();
  ASSERT_EQ(GdiplusStartup(&token, &input, nullptr), Ok);
  EXPECT_NE(token, 0u);
  // qobject_cast checks that the running application object is a QApplication and not merely a
  // QCoreApplication.
  EXPECT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
  GdiplusShutdown(token);
}

TEST(StartupTest, RefusesOtherVersionsAndMissingArguments) {
  ULONG_PTR token = 0;
  const GdiplusStartupInput second = Input(2);
  EXPECT_EQ(GdiplusStartup(&token, &second, nullptr), UnsupportedGdiplusVersion);
  const GdiplusStartupInput input = Input();
  EXPECT_EQ(GdiplusStartup(nullptr, &input, nullptr), InvalidParameter);
  EXPECT_EQ(GdiplusStartup(&token, nullptr, nullptr), InvalidParameter);
  GdiplusStartupInput noThread = Input();
  noThread.SuppressBackgroundThread = TRUE;
  // Suppressing the background thread needs an output structure to receive the hooks, so it fails
  // without one and succeeds once output is given.
  EXPECT_EQ(GdiplusStartup(&token, &noThread, nullptr), InvalidParameter);
  GdiplusStartupOutput output {};
  ASSERT_EQ(GdiplusStartup(&token, &noThread, &output), Ok);
  GdiplusShutdown(token);
}

TEST(StartupTest, CallsAreRefusedUntilStartedAndAfterTheLastShutDown) {
  gdiplus_testing::StopGdiplus();
  GpSolidFill* brush = nullptr;
  EXPECT_EQ(GdipCreateSolidFill(0xFF000000, &brush), GdiplusNotInitialized);

  const GdiplusStartupInput input = Input();
  ULONG_PTR first = 0;
  ULONG_PTR second = 0;
  ASSERT_EQ(GdiplusStartup(&first, &input, nullptr), Ok);
  ASSERT_EQ(GdiplusStartup(&second, &input, nullptr), Ok);
  // Each start gets its own token, and the library stays up until every token has been shut down.
  EXPECT_NE(first, second);
  ASSERT_EQ(GdipCreateSolidFill(0xFF000000, &brush), Ok);
  GdiplusShutdown(first);
  GdiplusShutdown(first);  // a token counts once
  GpSolidFill* another = nullptr;
  ASSERT_EQ(GdipCreateSolidFill(0xFF000000, &another), Ok) << "start-ups nest";
  GdiplusShutdown(second);
  GpPen* pen = nullptr;
  EXPECT_EQ(GdipCreatePen1(0xFF000000, 1, UnitPixel, &pen), GdiplusNotInitialized);
  // What was made is still freed, so that late clean-ups do not leak.
  EXPECT_EQ(GdipDeleteBrush(brush), Ok);
  EXPECT_EQ(GdipDeleteBrush(another), Ok);
  gdiplus_testing::StartGdiplus();
}

}  // namespace
