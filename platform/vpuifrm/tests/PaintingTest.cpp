// What skinned windows paint, read back from the window.

#include <gtest/gtest.h>

#include "support/SkinFixture.h"
#include "testing/WaitUntil.h"
#include "user/User.h"
#include "vpuifrm/VPDUIWindow.h"

using vpuifrm_testing::MoveTo;
using vpuifrm_testing::PixelAt;
using ks_testing::WaitUntil;
using vpuifrm_testing::SkinFixture;
using vpuifrm_testing::WindowPixels;

namespace {

// Colours are written as 0xAARRGGBB, matching the #AARRGGBB values the layout uses.
constexpr std::uint32_t kBackground = 0xFF102030;
constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kGreen = 0xFF00FF00;
constexpr std::uint32_t kBlue = 0xFF0000FF;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kMagenta = 0xFFFF00FF;

constexpr char kPaintLayout[] = R"(<layout id="paint" size="120,80">
  <view bgColor="#FF102030">
    <view tag="framed" fixPos="0,0,40,40" skin="frame"/>
    <image tag="strip" fixPos="40,0,20,20" skinSrc="colours" subImageSrc="2"/>
    <image tag="centred" fixPos="60,0,30,30" skinSrc="dot" scaleType="center"/>
    <button tag="button" fixPos="90,0,30,20" skin="states"/>
    <view tag="clip" fixPos="0,40,20,20"><view fixPos="10,10,40,40" bgColor="#FFFF00FF"/></view>
    <view tag="hidden" fixPos="20,40,20,20" bgColor="#FFFFFFFF" visible="0"/>
    <text tag="label" fixPos="40,40,80,40" text="Hg" fontSize="24" color="#FF000000" bgColor="#FFFFFFFF"/>
  </view>
</layout>)";

class PaintingTest : public testing::Test {
 protected:
  void SetUp() override {
    skin.writeLayout("paint", kPaintLayout);
    // The cases below expect frame to draw green inside a 2 px blue edge that keeps its width when
    // stretched to 40 by 40. They also expect colours and states to be three-part strips picked by
    // index or state.
    skin.writeImage("frame", 10, 10, {kGreen}, 2, kBlue);
    skin.writeImage("colours", 10, 10, {kRed, kGreen, kBlue});
    skin.writeImage("dot", 10, 10, {kWhite});
    skin.writeImage("states", 30, 20, {kRed, kGreen, kBlue});
    window.initWindow(skin.manager(), nullptr, nullptr);
  }

  // Shows the window and waits for its first paint.
  HWND show(DWORD exStyle = 0) {
    const HWND made = window.createWindow(u"paint", nullptr, _VP_RECT(), WS_POPUP | WS_VISIBLE, exStyle);
    EXPECT_NE(made, nullptr);
    // (30, 75) lies outside every child view, so only the root's background can reach it.
    EXPECT_TRUE(WaitUntil([made] { return PixelAt(made, 30, 75) == kBackground; }));
    return made;
  }

  SkinFixture skin;
  VPDUIWindow window;
};

}  // namespace

TEST_F(PaintingTest, ImagesAreDrawnThroughTheirGridStripAndScale) {
  const HWND made = show();
  struct Case {
    int x;
    int y;
    std::uint32_t colour;
    const char* what;
  };
  // The third strip colour is blue at (45, 5). The 10 px dot centred in a 30 px view at x 60
  // covers 70 to 80, so (75, 15) is white and (62, 2) is not. The magenta child starts at (10,
  // 50), but its parent ends at x 20, so (25, 55) shows background.
  const Case cases[] = {
      {0, 0, kBlue, "grid corner"},   {39, 39, kBlue, "far grid corner"}, {1, 20, kBlue, "grid edge keeps its width"},
      {20, 1, kBlue, "grid edge"},    {2, 20, kGreen, "grid middle"},      {20, 20, kGreen, "grid middle"},
      {45, 5, kBlue, "third image"},  {75, 15, kWhite, "centred"},         {62, 2, kBackground, "around centred"},
      {95, 5, kRed, "button normal"}, {15, 55, kMagenta, "child"},         {25, 55, kBackground, "clipped to parent"},
      {30, 45, kBackground, "hidden"},
  };
  for (const Case& c : cases) EXPECT_EQ(PixelAt(made, c.x, c.y), c.colour) << c.what << " at " << c.x << "," << c.y;
}

TEST_F(PaintingTest, ButtonsShowTheirStateAndTextStaysInItsView) {
  const HWND made = show();
  // The button shows green on hover, blue while pressed, green again when released under the
  // pointer and red once the pointer leaves.
  MoveTo(made, 95, 5);
  EXPECT_TRUE(WaitUntil([made] { return PixelAt(made, 95, 5) == kGreen; })) << "hover";
  SendMessageW(made, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(95, 5));
  EXPECT_TRUE(WaitUntil([made] { return PixelAt(made, 95, 5) == kBlue; })) << "pressed";
  SendMessageW(made, WM_LBUTTONUP, 0, MAKELPARAM(95, 5));
  EXPECT_TRUE(WaitUntil([made] { return PixelAt(made, 95, 5) == kGreen; })) << "released under the pointer";
  MoveTo(made, 5, 75);
  EXPECT_TRUE(WaitUntil([made] { return PixelAt(made, 95, 5) == kRed; }));

  int width = 0;
  int height = 0;
  const std::vector<std::uint32_t> pixels = WindowPixels(made, &width, &height);
  int dark = 0;
  // Scans the label's 80 by 40 area. A pixel whose low byte, the blue channel, is below 0x80
  // counts as text on the white background, and every pixel must stay fully opaque.
  for (int y = 40; y < 80; ++y) {
    for (int x = 40; x < 120; ++x) {
      const std::uint32_t pixel = pixels[y * width + x];
      if ((pixel & 0xFF) < 0x80) ++dark;
      EXPECT_EQ(pixel >> 24, 0xFFu);
    }
  }
  EXPECT_GT(dark, 30) << "the text is drawn";
  EXPECT_EQ(PixelAt(made, 41, 41), kWhite) << "the text is centred from top to bottom, left-aligned with padding";
}

TEST_F(PaintingTest, ChangesShowAfterTheNextPaint) {
  const HWND made = show();
  // Sub-image 0 turns the strip red at (45, 5), and showing hidden turns (30, 45) white.
  window.findViewByTag(u"strip").toImage().setSubImageSrc(0);
  window.findViewByTag(u"hidden").setVisible(true);
  EXPECT_TRUE(WaitUntil([made] { return PixelAt(made, 45, 5) == kRed && PixelAt(made, 30, 45) == kWhite; }));
  window.findViewByTag(u"framed").setSkin(u"dot");
  EXPECT_TRUE(WaitUntil([made] { return PixelAt(made, 0, 0) == kWhite; })) << "a skin without grid stretches";
  window.findViewByTag(u"framed").setSkin(u"nothing");
  EXPECT_TRUE(WaitUntil([made] { return PixelAt(made, 0, 0) == kBackground; })) << "a missing image draws nothing";
}

TEST_F(PaintingTest, LayeredWindowsShowTheirPixelsWithTheirAlpha) {
  skin.writeLayout("veil", R"(<layout id="veil" size="40,30"><view bgColor="#80FF0000"/></layout>)");
  const HWND made = window.createWindow(u"veil", nullptr, _VP_RECT(), WS_POPUP | WS_VISIBLE, WS_EX_LAYERED);
  ASSERT_NE(made, nullptr);
  // With alpha 0x80, red 0xFF premultiplies to 0x80, giving 0x80800000.
  EXPECT_TRUE(WaitUntil([made] { return PixelAt(made, 20, 15) == 0x80800000u; })) << "premultiplied half red";
}
