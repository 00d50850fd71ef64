/*
 * Checks the GIF header scan on its own: whether the bytes are a GIF, the canvas size, and one
 * delay per frame. The canvas grows to hold frames placed past the logical screen. A file cut
 * short must keep the frames it already describes, and adding bytes must never yield fewer frames.
 */
#include <gtest/gtest.h>

#include "GifWriter.h"
#include "gdiplus/GifLayout.h"

using gif_testing::FilledFrame;
using gif_testing::MakeGif;
using winport::gdiplus::GifLayout;
using winport::gdiplus::ReadGifLayout;

namespace {

GifLayout Read(const std::string& bytes) { return ReadGifLayout(QByteArray(bytes.data(), static_cast<int>(bytes.size()))); }

TEST(GifLayoutTest, ReadsEachFramesStoredDelay) {
  // The -1 frame has no control block and reads as 0; 65535 is the largest delay the GIF's 16-bit
  // field holds.
  const GifLayout layout = Read(MakeGif(3, 2, {FilledFrame(3, 2, 0, 0), FilledFrame(3, 2, 1, -1), FilledFrame(3, 2, 2, 65535)}));
  EXPECT_TRUE(layout.isGif);
  EXPECT_EQ(layout.canvasWidth, 3);
  EXPECT_EQ(layout.canvasHeight, 2);
  EXPECT_EQ(layout.delays, (std::vector<LONG> {0, 0, 65535}));
}

TEST(GifLayoutTest, CanvasGrowsToHoldFramesBeyondTheScreen) {
  gif_testing::GifFrame frame = FilledFrame(4, 5, 0, 1);
  frame.left = 10;
  frame.top = 20;
  const GifLayout layout = Read(MakeGif(2, 2, {frame}));
  // Width is 10 + 4 = 14 and height is 20 + 5 = 25.
  EXPECT_EQ(layout.canvasWidth, 14);
  EXPECT_EQ(layout.canvasHeight, 25);
}

TEST(GifLayoutTest, FileCutShortKeepsTheFramesItDescribes) {
  const std::string whole = MakeGif(2, 2, {FilledFrame(2, 2, 0, 11), FilledFrame(2, 2, 1, 22)});
  std::size_t previous = 0;
  for (std::size_t length = 0; length <= whole.size(); ++length) {
    const GifLayout layout = Read(whole.substr(0, length));
    EXPECT_LE(layout.delays.size(), 2u);
    EXPECT_GE(layout.delays.size(), previous) << "more bytes never mean fewer frames";
    previous = layout.delays.size();
    if (!layout.delays.empty()) {
      EXPECT_EQ(layout.delays[0], 11);
    }
  }
  EXPECT_EQ(previous, 2u);
}

TEST(GifLayoutTest, OtherDataIsNoGif) {
  // A PNG signature, then a GIF signature cut off before its version.
  EXPECT_FALSE(Read("\x89PNG\r\n\x1a\n0000000000").isGif);
  EXPECT_FALSE(Read("GIF8").isGif);
  EXPECT_TRUE(Read(MakeGif(1, 1, {})).delays.empty());
}

}  // namespace
