/*
 * Lays out a document in one left-to-right pass over its fragments, each measured whole with its
 * character format. The same pass and wrap rule are used for fragment rectangles, caret lines and,
 * through the carets, the selection rectangle, so all three agree. Each reader goes through the
 * document's clamping accessors. hitTest and caretLine measure prefixes straight from the text's
 * UTF-16 buffer, bounded by clamped fragment ends. hitTest uses a single line with no wrapping.
 * invalidate is the only method that changes the engine's state, and only by clearing flag bits.
 */
#include "text/KsTextLayoutEngine.h"

#include <algorithm>

#include "text/KsCharFormat.h"
#include "text/KsTextDocument.h"

namespace {

KsRttiObject* CreateEngine() { return new KsTextLayoutEngine(); }

// How far left of the characters before it the caret stands.
constexpr int kCaretBack = 2;
constexpr int kCaretBackAtEnd = 3;
// The hit test starts this far inside the origin, and a character's last pixel column is this far
// left of its measured right edge plus that inset.
constexpr double kHitInset = 1;
constexpr double kHitRightEdge = 2;

}  // namespace

const ClassRecord* KsTextLayoutEngine::staticClassRecord() {
  static const ClassRecord* record = new ClassRecord("KsTextLayoutEngine", ksTypeId("TLEE"), &CreateEngine,
                                                     KsRttiObject::staticClassRecord(), sizeof(KsTextLayoutEngine));
  return record;
}

const ClassRecord* KsTextLayoutEngine::classRecord() const { return staticClassRecord(); }

// Bits of the mask outside 1, 2 and 4 are ignored. Example: flags 7 with mask 1 become 6; mask 8
// changes nothing.
void KsTextLayoutEngine::invalidate(int mask) { m_flags &= ~(mask & kInvalidationFlags); }

bool KsTextLayoutEngine::selectionRects(const KsTextDocument& document, const KsRectF& rect,
                                        std::vector<KsRectF>* rects) const {
  // Positions are compared after clamping, so a cursor at 12 and an anchor at 10 in a 10-unit text
  // make no selection.
  if (document.clampedPosition(document.cursor()) == document.clampedPosition(document.anchor())) return false;
  KsPoint cursorTop;
  KsPoint cursorBottom;
  KsPoint anchorTop;
  KsPoint anchorBottom;
  if (!caretLine(document, rect, document.cursor(), &cursorTop, &cursorBottom) ||
      !caretLine(document, rect, document.anchor(), &anchorTop, &anchorBottom)) {
    return false;
  }
  // Whichever caret stands further left becomes the rectangle's left edge, so a selection made in
  // either direction fills the same area.
  const bool cursorIsLeft = cursorTop.x <= anchorTop.x;
  const KsPoint& leftTop = cursorIsLeft ? cursorTop : anchorTop;
  const KsPoint& rightTop = cursorIsLeft ? anchorTop : cursorTop;
  const KsPoint& rightBottom = cursorIsLeft ? anchorBottom : cursorBottom;
  // The +1 takes in both caret columns. Example: carets at x 12 and 33 give a rectangle 22 pixels
  // wide. The height comes from the right-hand caret's line.
  rects->push_back(KsRectF(leftTop.x, leftTop.y, rightTop.x - leftTop.x + 1, rightBottom.y - rightTop.y + 1));
  return true;
}

bool KsTextLayoutEngine::cursorLine(const KsTextDocument& document, const KsRectF& rect, KsPoint* top,
                                    KsPoint* bottom) const {
  return caretLine(document, rect, document.cursor(), top, bottom);
}

bool KsTextLayoutEngine::layout(const KsTextDocument& document, const KsRectF& area, std::vector<KsString>* strings,
                                std::vector<KsRectF>* rects, std::vector<const KsCharFormat*>* formats) const {
  // An empty text appends nothing yet still counts as laid out.
  if (document.length() == 0) return true;
  const KsString& text = document.text();
  KsPointF pen(area.x, area.y);
  bool placed = false;
  for (int fragment = 0; fragment < document.fragmentCount(); ++fragment) {
    const int start = document.fragmentStart(fragment);
    // Start and end are clamped, so the piece never reaches past the text.
    const KsString piece = text.mid(start, document.fragmentEnd(fragment) - start);
    const KsCharFormat& format = document.fragmentFormat(fragment);
    const KsSizeF size = format.measure(piece);
    strings->push_back(piece);
    rects->push_back(KsRectF(pen.x, pen.y, size.width, size.height));
    formats->push_back(&format);
    placed = true;
    pen.x += size.width;
    // The wrap happens after placing, so the fragment that crosses the right edge stays on its
    // line. The next line goes down by that fragment's height, not by the tallest on the line.
    if (pen.x > area.right()) {
      pen.x = area.x;
      pen.y += size.height;
    }
  }
  return placed;
}

int KsTextLayoutEngine::hitTest(const KsTextDocument& document, const KsPointF& origin, double x) const {
  const char16_t* units = document.text().data();
  // Each fragment's prefix widths are added to the running left edge.
  double left = origin.x + kHitInset;
  for (int fragment = 0; fragment < document.fragmentCount(); ++fragment) {
    const int start = document.fragmentStart(fragment);
    const int end = document.fragmentEnd(fragment);
    const KsCharFormat& format = document.fragmentFormat(fragment);
    double width = 0;
    for (int i = start; i < end; ++i) {
      // The width of the units from the fragment's start through i, so i's right edge is measured
      // in context.
      width = format.measureChars(units + start, i - start + 1).width;
      // Example: origin x 0 and a first character 8 wide give left 1, so any x up to 7 hits
      // character 0.
      if (left + width - kHitRightEdge >= x) return i;
    }
    // The next fragment goes on where this one ends.
    left += width;
  }
  // Also reached when the document has no fragments.
  return document.length();
}

bool KsTextLayoutEngine::boundingRect(const KsTextDocument& document, const KsRectF& rect, KsRectF* bounds) const {
  std::vector<KsString> strings;
  std::vector<KsRectF> rects;
  std::vector<const KsCharFormat*> formats;
  const bool laidOut = layout(document, rect, &strings, &rects, &formats);
  KsRectF united;
  // With no fragments placed, the bounds stay a default-built rectangle.
  for (const KsRectF& placed : rects) united |= placed;
  *bounds = united;
  return laidOut;
}

bool KsTextLayoutEngine::caretLine(const KsTextDocument& document, const KsRectF& rect, const KsTextCursor& cursor,
                                   KsPoint* top, KsPoint* bottom) const {
  *top = KsPointF(rect.x, rect.y).toPoint();
  *bottom = KsPointF(rect.x, rect.bottom()).toPoint();
  const int position = document.clampedPosition(cursor);
  // Matches the test of a new 50 by 20 edit text, whose caret runs from (1, 0) to (1, 20).
  if (document.length() == 0 || position == 0) {
    top->x += 1;
    bottom->x += 1;
    return true;
  }
  const char16_t* units = document.text().data();
  KsPointF pen(rect.x, rect.y);
  for (int fragment = 0; fragment < document.fragmentCount(); ++fragment) {
    const int start = document.fragmentStart(fragment);
    const int end = document.fragmentEnd(fragment);
    // Text before the first fragment belongs to none.
    if (position < start) return false;
    // Measures up to the position when this fragment holds it, else the whole fragment, so the pen
    // ends where the next one starts.
    const KsSizeF size = document.fragmentFormat(fragment).measureChars(units + start, std::min(end, position) - start);
    pen.x += size.width;
    if (position <= end) {
      // Example: a prefix width of 21 puts the caret at x 19, or at 18 when the position is the
      // text's end.
      const int back = position == document.length() ? kCaretBackAtEnd : kCaretBack;
      *top = KsPointF(pen.x - back, pen.y).toPoint();
      *bottom = KsPointF(pen.x - back, pen.y + size.height).toPoint();
      return true;
    }
    // Uses the same wrap as layout, so a caret after a wrapped fragment lands on the line where
    // layout puts the text.
    if (pen.x > rect.right()) {
      pen.x = rect.x;
      pen.y += size.height;
    }
  }
  // The last fragment always ends at the length, so this is reached only when the document has no
  // fragments.
  return false;
}
