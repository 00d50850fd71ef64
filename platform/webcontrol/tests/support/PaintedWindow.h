#pragma once
// What a control's window shows: its paint as an image, and the scroll bars in it.

#include <QImage>

#include "base/WinTypes.h"

namespace webcontrol_testing {

// Has the window paint itself now and copies what its surface then holds.
QImage PaintedImage(HWND window);
// The pixels along the image's right and bottom edges (3 pixels in) that are not the page's own
// colour: a scroll bar's.
int ScrollBarPixels(const QImage& painted, QRgb pageColour);

}  // namespace webcontrol_testing
