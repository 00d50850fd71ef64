#pragma once
// What the prompt window and the progress window are both made of: anchor lines, images, texts,
// the caption's close and minimise buttons and the text buttons. User-interface thread.

#include "core/KsString.h"
#include "paint/KsColor.h"
#include "scene/KsAnchorLine.h"

class KsFrameWindow;
class KsGraphicsItem;
class KsGraphicsPixmapItem;
class KsGraphicsSimpleTextItem;
class KsPushButton;

namespace veyo_window {

constexpr char16_t kTitle[] = u"Veyo6 卸载";
const KsColor kWhite(255, 255, 255, 255);

inline KsAnchorLine leftOf(KsGraphicsItem* item) { return KsAnchorLine(item, KsAnchorLine::Left); }
inline KsAnchorLine rightOf(KsGraphicsItem* item) { return KsAnchorLine(item, KsAnchorLine::Right); }
inline KsAnchorLine topOf(KsGraphicsItem* item) { return KsAnchorLine(item, KsAnchorLine::Top); }
inline KsAnchorLine bottomOf(KsGraphicsItem* item) { return KsAnchorLine(item, KsAnchorLine::Bottom); }
inline KsAnchorLine verticalCentreOf(KsGraphicsItem* item) { return KsAnchorLine(item, KsAnchorLine::VerticalCenter); }

// What both windows are: width x height, titled, with the uninstaller's icon and images, moved
// by presses where no item takes them, never resized.
void setUpWindow(KsFrameWindow* window, int width, int height);

// Anchors the item's top, left and right to the target's, and its bottom too unless told not to.
void anchorToEdges(KsGraphicsItem* item, KsGraphicsItem* target, bool bottom = true);
// Places the item at (left, top) from the target's top-left corner.
void anchorTopLeft(KsGraphicsItem* item, KsGraphicsItem* target, double left, double top);

// An image item of that size showing "uninstall:<name>".
KsGraphicsPixmapItem* makeImage(KsGraphicsItem* parent, const char16_t* name);
// A text item in the default family, with the style bits (KsTextStyle), colour and pixel size.
KsGraphicsSimpleTextItem* makeText(KsGraphicsItem* parent, const KsString& text, int style, const KsColor& colour,
                                   int pixelSize);

struct CaptionButtons {
  KsPushButton* close;     // 28 x 20
  KsPushButton* minimise;  // 24 x 20
};
// The caption's close and minimise buttons, at the header's top right corner, 2 pixels down.
CaptionButtons makeCaptionButtons(KsGraphicsItem* header);
// A 74 x 32 button with a text and no icon.
KsPushButton* makeTextButton(KsGraphicsItem* parent, const KsString& text);

}  // namespace veyo_window
