#pragma once
// A shown frame window of known geometry for the accessibility tests, offscreen: its window item
// holds two push buttons side by side, a progress bar below them and a scroll area below that.
// The native window is at (100, 120), 400 x 300; the window item sits 5 pixels in (the shadow
// margin), so an item at (x, y) in the window item is at (105 + x, 125 + y) on the screen.

#include <gtest/gtest.h>

#include "core/KsApplication.h"
#include "widgets/KsProgressBar.h"
#include "widgets/KsPushButton.h"
#include "widgets/KsScrollArea.h"
#include "window/KsFrameWindow.h"

namespace accessibility_testing {

constexpr int kWindowLeft = 100;
constexpr int kWindowTop = 120;
constexpr int kWindowWidth = 400;
constexpr int kWindowHeight = 300;
constexpr int kItemLeft = kWindowLeft + 5;
constexpr int kItemTop = kWindowTop + 5;

class AccessibleWindow : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Dispatches what is queued.
  static void drain();

  KsApplication application;
  KsFrameWindow* window = nullptr;  // the scene owns it
  KsPushButton* ok = nullptr;       // (20, 20) 80 x 30, "OK"
  KsPushButton* cancel = nullptr;   // (120, 20) 80 x 30, "Cancel"
  KsProgressBar* progress = nullptr;  // (20, 70) 180 x 16
  KsScrollArea* scroll = nullptr;     // (20, 100) 180 x 100
};

}  // namespace accessibility_testing
