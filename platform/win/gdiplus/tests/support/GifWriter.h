#pragma once
// Small GIF files made on the spot, for tests and benchmarks: a four-colour palette (0 red, 1 green,
// 2 blue, 3 white) and frames whose pixels are palette indices.

#include <cstdint>
#include <string>
#include <vector>

namespace gif_testing {

struct GifFrame {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height indices, rows top-down
  int delay = 0;                     // hundredths of a second; negative: no graphic control block
  int transparent = -1;              // the palette index that shows nothing, or -1 (needs a delay)
};

// A frame of one colour over the whole canvas.
GifFrame FilledFrame(int width, int height, std::uint8_t colour, int delay);

// The file's bytes; the logical screen is screenWidth x screenHeight.
std::string MakeGif(int screenWidth, int screenHeight, const std::vector<GifFrame>& frames);

}  // namespace gif_testing
