/*
 * Grabs what a window has painted as a QImage, and counts the pixels near its right and bottom
 * edges that differ from the page colour, which the tests read as scroll bars.
 */
#include "support/PaintedWindow.h"

#include "gdi/DeviceSurface.h"
#include "user/MessageQueue.h"
#include "user/Painting.h"

namespace webcontrol_testing {

QImage PaintedImage(HWND window) {
  // The whole window is invalidated first, so the WM_PAINT repaints all of it.
  InvalidateRect(window, nullptr, FALSE);
  SendMessageW(window, WM_PAINT, 0, 0);
  const HDC dc = GetDC(window);
  const winport::PixelSurface surface = winport::SurfaceOfDc(dc);
  // copy() gives the image its own pixels, so it stays valid after the DC is released.
  const QImage painted =
    QImage(surface.bits, surface.width, surface.height, surface.stride, QImage::Format_ARGB32_Premultiplied).copy();
  ReleaseDC(window, dc);
  return painted;
}

int ScrollBarPixels(const QImage& painted, QRgb pageColour) {
  int bar = 0;
  for (int y = 0; y < painted.height(); ++y) bar += painted.pixel(painted.width() - 3, y) != pageColour ? 1 : 0;
  for (int x = 0; x < painted.width(); ++x) bar += painted.pixel(x, painted.height() - 3) != pageColour ? 1 : 0;
  return bar;
}

}  // namespace webcontrol_testing
