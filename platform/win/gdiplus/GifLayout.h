#pragma once
// What a GIF file says about its frames before any is decoded: the canvas and each frame's delay.
// Qt reports a stored delay of 0 as 100 ms and the system needs the stored value, so the blocks are
// read here. Internal to the GDI+ layer.

#include <vector>

#include <QByteArray>

#include "base/WinTypes.h"

namespace winport::gdiplus {

struct GifLayout {
  bool isGif = false;
  // The logical screen, grown to hold every frame that lies beyond it.
  int canvasWidth = 0;
  int canvasHeight = 0;
  // One per image in file order, in hundredths of a second as stored (0 without a graphic
  // control extension). A file cut short keeps the images whose descriptor it holds.
  std::vector<LONG> delays;
};

GifLayout ReadGifLayout(const QByteArray& bytes);

}  // namespace winport::gdiplus
