#pragma once
// Flows a document's fragments into rectangles and answers where its carets and its selection lie
// and which character lies under a point. Fragments are placed whole, left to right, a new line
// starting after the one that ends beyond the right edge. Reads the document through its clamping
// accessors, so a document whose parts disagree with its text is never read past its end. Lives on
// the user-interface thread.

#include <vector>

#include "core/ClassRegistry.h"
#include "core/KsRttiObject.h"
#include "core/KsString.h"
#include "scene/KsGeometry.h"

class KsCharFormat;
class KsTextCursor;
class KsTextDocument;

class KsTextLayoutEngine : public KsRttiObject {
 public:
  // The flags that invalidate clears.
  static constexpr int kInvalidationFlags = 1 | 2 | 4;

  static const ClassRecord* staticClassRecord();

  KsTextLayoutEngine() = default;

  // The virtual operations, in the engine's slot order.
  const ClassRecord* classRecord() const override;
  ~KsTextLayoutEngine() override = default;
  // Clears the invalidation flags that the mask holds.
  virtual void invalidate(int mask);
  // Appends the rectangle between the cursor's and the anchor's caret lines; false when they are
  // at one position or a caret line cannot be found.
  virtual bool selectionRects(const KsTextDocument& document, const KsRectF& rect, std::vector<KsRectF>* rects) const;
  // The caret line of the document's cursor.
  virtual bool cursorLine(const KsTextDocument& document, const KsRectF& rect, KsPoint* top, KsPoint* bottom) const;
  // Appends each fragment's text, rectangle and format, flowed from the area's top-left corner and
  // wrapped at its right edge. True for an empty text, else when a fragment was placed.
  virtual bool layout(const KsTextDocument& document, const KsRectF& area, std::vector<KsString>* strings,
                      std::vector<KsRectF>* rects, std::vector<const KsCharFormat*>* formats) const;
  // On one line from the origin: the first character whose last pixel column reaches x, else the
  // text's length.
  virtual int hitTest(const KsTextDocument& document, const KsPointF& origin, double x) const;
  // The union of the fragment rectangles of a layout in the rectangle; what layout answers.
  virtual bool boundingRect(const KsTextDocument& document, const KsRectF& rect, KsRectF* bounds) const;
  // Kept for the slot order; what they stand for is unknown, and they answer false.
  virtual bool reserved1() const { return false; }
  virtual bool reserved2() const { return false; }
  // The caret line (top and bottom points) of the cursor's position in a layout in the rectangle.
  // At 0 or in an empty text it stands 1 pixel right of the left edge; elsewhere 2 pixels left of
  // the characters before it (3 at the end of the text). False when no fragment holds the position.
  virtual bool caretLine(const KsTextDocument& document, const KsRectF& rect, const KsTextCursor& cursor, KsPoint* top,
                         KsPoint* bottom) const;

  int flags() const { return m_flags; }
  void setFlags(int flags) { m_flags = flags; }

 private:
  int m_flags = 0;
};

KS_REGISTER_CLASS(KsTextLayoutEngine)
