#include <gtest/gtest.h>

#include <vector>

#include "support/BlockCharFormat.h"
#include "text/KsTextDocument.h"
#include "text/KsTextLayoutEngine.h"

namespace {

using text_testing::Fill;

// Holds the outputs of one layout call: whether it succeeded, and parallel per-fragment lists of
// text, rectangle and format.
struct Laid {
  bool result = false;
  std::vector<KsString> strings;
  std::vector<KsRectF> rects;
  std::vector<const KsCharFormat*> formats;
};

Laid LayOut(const KsTextDocument& document, const KsRectF& area) {
  Laid laid;
  laid.result = KsTextLayoutEngine().layout(document, area, &laid.strings, &laid.rects, &laid.formats);
  return laid;
}

struct Caret {
  bool found = false;
  KsPoint top;
  KsPoint bottom;
};

Caret CaretAt(const KsTextDocument& document, const KsRectF& rect, int position) {
  // A cursor with no document, carrying only the position to ask about.
  const KsTextCursor cursor(nullptr, position);
  Caret caret;
  caret.found = KsTextLayoutEngine().caretLine(document, rect, cursor, &caret.top, &caret.bottom);
  return caret;
}

}  // namespace

TEST(KsTextLayoutEngineTest, FlowsWholeFragmentsAndStartsALineAfterTheOneThatEndsBeyondTheRightEdge) {
  KsTextDocument document;
  // Widths 28, 35, 21 and 28 pixels.
  Fill(&document, u"abcdefghijklmnop", {0, 4, 9, 12}, {0, 1, 0, 1}, {KsColor(), KsColor(255, 0, 0)});
  // abcd ends at 28 and efghi at 63, past the 60-wide area, so efghi stays on the first line and
  // jkl starts the second at y 14; no fragment is ever split.
  const Laid laid = LayOut(document, KsRectF(0, 0, 60, 100));
  ASSERT_TRUE(laid.result);
  const std::vector<KsString> strings {u"abcd", u"efghi", u"jkl", u"mnop"};
  EXPECT_EQ(laid.strings, strings);
  const std::vector<KsRectF> rects {KsRectF(0, 0, 28, 14), KsRectF(28, 0, 35, 14), KsRectF(0, 14, 21, 14),
                                    KsRectF(21, 14, 28, 14)};
  EXPECT_EQ(laid.rects, rects);
  // Fragment format indexes 0, 1, 0, 1 select the transparent and red block formats in turn.
  const std::vector<const KsCharFormat*> formats {document.charFormats()[0], document.charFormats()[1],
                                                  document.charFormats()[0], document.charFormats()[1]};
  EXPECT_EQ(laid.formats, formats);
}

// The area need not start at 0: lines start at its left edge and wrap at its right edge.
TEST(KsTextLayoutEngineTest, WrapsAtTheRightEdgeOfAnAreaThatDoesNotStartAtZero) {
  KsTextDocument document;
  // Widths 56, 7 and 14: the first ends at 66, inside an area reaching 70.
  Fill(&document, u"abcdefghijk", {0, 8, 9}, {0, 0, 0});
  // The area spans x 10 to 70: abcdefgh ends at 66, still inside, so i follows at 66 and ends at
  // 73, past the edge; jk then starts a line at x 10, y 19.
  const Laid laid = LayOut(document, KsRectF(10, 5, 60, 100));
  const std::vector<KsRectF> rects {KsRectF(10, 5, 56, 14), KsRectF(66, 5, 7, 14), KsRectF(10, 19, 14, 14)};
  EXPECT_EQ(laid.rects, rects);
}

TEST(KsTextLayoutEngineTest, AnEmptyTextLaysOutNothingAndSucceeds) {
  const KsTextDocument document;
  const Laid laid = LayOut(document, KsRectF(0, 0, 100, 20));
  EXPECT_TRUE(laid.result);
  EXPECT_TRUE(laid.strings.empty());
  EXPECT_TRUE(laid.rects.empty());
}

// Whatever the document holds, nothing is read outside its text and lists.
TEST(KsTextLayoutEngineTest, ClampsFragmentStartsAndFallsBackToTheFirstFormatForBadIndexes) {
  KsTextDocument document;
  // Starts -3, 2, 40 and 4 become 0, 2, 5 and 4. That gives "ab", "cde" (up to the clamped 5), an
  // empty fragment at 5, and "e" again from 4. Format indexes 9, -1 and the missing fourth all
  // fall back to format 0.
  Fill(&document, u"abcde", {-3, 2, 40, 4}, {0, 9, -1}, {KsColor(), KsColor(0, 255, 0)});
  const Laid laid = LayOut(document, KsRectF(0, 0, 500, 100));
  // A start beyond the text gives an empty fragment; one before the previous start overlaps it.
  const std::vector<KsString> strings {u"ab", u"cde", u"", u"e"};
  EXPECT_EQ(laid.strings, strings);
  const std::vector<KsRectF> rects {KsRectF(0, 0, 14, 14), KsRectF(14, 0, 21, 14), KsRectF(35, 0, 0, 14),
                                    KsRectF(35, 0, 7, 14)};
  // The overlapping "e" is placed after the empty fragment at x 35, not at its own place in the
  // text.
  EXPECT_EQ(laid.rects, rects);
  for (const KsCharFormat* format : laid.formats) EXPECT_EQ(format, document.charFormats()[0]);

  const Caret end = CaretAt(document, KsRectF(0, 0, 500, 100), 5);
  EXPECT_TRUE(end.found);
  // The end caret comes from the character count, not the overlapping rectangles: 5 characters
  // make 35 pixels, less 3 for the end, which gives 32.
  EXPECT_EQ(end.top, KsPoint(32, 0));
  // x 30 lies in columns 28 to 34, which belong to character 4; x 1000 is past every character and
  // gives the text length, 5.
  EXPECT_EQ(KsTextLayoutEngine().hitTest(document, KsPointF(0, 0), 30), 4);
  EXPECT_EQ(KsTextLayoutEngine().hitTest(document, KsPointF(0, 0), 1000), 5);
}

TEST(KsTextLayoutEngineTest, ADocumentWithoutFormatsOrFragmentsIsReadSafely) {
  KsTextDocument noFormats;
  // An empty colour list leaves the document with no character formats.
  Fill(&noFormats, u"abc", {0}, {0}, {});
  const Laid laid = LayOut(noFormats, KsRectF(0, 0, 500, 100));
  ASSERT_EQ(laid.formats.size(), 1u);
  EXPECT_NE(laid.formats[0], nullptr) << "a built-in default format";

  KsTextDocument noFragments;
  Fill(&noFragments, u"abc", {}, {});
  // Without fragments, layout and caret lines fail. hitTest still counts characters: x 5 lies in
  // the first 7 columns, which gives 0.
  EXPECT_FALSE(LayOut(noFragments, KsRectF(0, 0, 500, 100)).result);
  EXPECT_FALSE(CaretAt(noFragments, KsRectF(0, 0, 500, 100), 2).found);
  // x 5 would be character 0 in a full count, yet 3, the text length, comes back when there are no
  // fragments.
  EXPECT_EQ(KsTextLayoutEngine().hitTest(noFragments, KsPointF(0, 0), 5), 3);
}

TEST(KsTextLayoutEngineTest, CaretLinesStandBeforeTheCharactersAtTheirPosition) {
  KsTextDocument document;
  // "abcd" and "efghi" on the first line, which ends beyond 60; "jkl" on the second.
  Fill(&document, u"abcdefghijkl", {0, 4, 9}, {0, 0, 0});
  const KsRectF rect(0, 0, 60, 40);
  struct Case {
    int position;
    KsPoint top;
    KsPoint bottom;
  };
  // Inside the text a caret stands 2 pixels left of its character's first column and spans one
  // 14-pixel line. At the end of the text it stands 3 pixels back, and at position 0 it spans the
  // whole rectangle.
  const Case cases[] = {
      {0, KsPoint(1, 0), KsPoint(1, 40)},      // at the start: 1 pixel in, the rectangle's height
      {-5, KsPoint(1, 0), KsPoint(1, 40)},     // clamped to 0
      {3, KsPoint(19, 0), KsPoint(19, 14)},    // 21 pixels of text before it, less 2
      {4, KsPoint(26, 0), KsPoint(26, 14)},    // at the end of a fragment
      {6, KsPoint(40, 0), KsPoint(40, 14)},    // inside the second fragment
      {10, KsPoint(5, 14), KsPoint(5, 28)},    // on the second line
      {12, KsPoint(18, 14), KsPoint(18, 28)},  // at the end of the text: 3 pixels back
      {99, KsPoint(18, 14), KsPoint(18, 28)},  // clamped to the end
  };
  for (const Case& c : cases) {
    const Caret caret = CaretAt(document, rect, c.position);
    EXPECT_TRUE(caret.found) << c.position;
    EXPECT_EQ(caret.top, c.top) << c.position;
    EXPECT_EQ(caret.bottom, c.bottom) << c.position;
  }
}

TEST(KsTextLayoutEngineTest, CaretLinesStartFromTheRectangleRoundedToWholePixels) {
  KsTextDocument document;
  // An empty document: x 10.5 rounds to 11, plus the 1-pixel start gives 12; y 4.5 rounds to 5,
  // and the bottom is 5 plus the height 20.
  const Caret empty = CaretAt(document, KsRectF(10.5, 4.5, 50, 20), 0);
  EXPECT_TRUE(empty.found);
  EXPECT_EQ(empty.top, KsPoint(12, 5));
  EXPECT_EQ(empty.bottom, KsPoint(12, 25));

  Fill(&document, u"abc", {0}, {0});
  // Position 1: 7 pixels less 2 from x 11 gives 16; the bottom is one line of 14 below the top at
  // 5.
  const Caret middle = CaretAt(document, KsRectF(10.5, 4.5, 50, 20), 1);
  EXPECT_EQ(middle.top, KsPoint(16, 5));
  EXPECT_EQ(middle.bottom, KsPoint(16, 19));
}

TEST(KsTextLayoutEngineTest, CursorLineIsTheCaretLineOfTheDocumentsCursor) {
  KsTextDocument document;
  Fill(&document, u"abcdef", {0}, {0});
  document.cursor().setPosition(2);
  KsPoint top;
  KsPoint bottom;
  ASSERT_TRUE(KsTextLayoutEngine().cursorLine(document, KsRectF(0, 0, 100, 20), &top, &bottom));
  // Position 2: 14 pixels less 2 gives 12.
  EXPECT_EQ(top, KsPoint(12, 0));
  EXPECT_EQ(bottom, KsPoint(12, 14));
}

TEST(KsTextLayoutEngineTest, HitTestGivesTheCharacterWhoseLastPixelColumnReachesThePoint) {
  KsTextDocument document;
  // "ab" then "cdefgh": character i covers the columns 7i to 7i + 6.
  Fill(&document, u"abcdefgh", {0, 2}, {0, 0});
  struct Case {
    double x;
    int index;
  };
  // Character i covers columns 7i to 7i + 6. x below 0 gives 0, and x 56, just past the last
  // column, gives 8, the text length.
  const Case cases[] = {{-10, 0}, {0, 0}, {6, 0}, {7, 1}, {13, 1}, {14, 2}, {20, 2}, {21, 3}, {55, 7}, {56, 8}};
  for (const Case& c : cases) EXPECT_EQ(KsTextLayoutEngine().hitTest(document, KsPointF(0, 0), c.x), c.index) << c.x;
  // x is measured from the origin's x: 106 - 100 = 6 is still character 0, and 107 gives 7,
  // character 1.
  EXPECT_EQ(KsTextLayoutEngine().hitTest(document, KsPointF(100, 50), 106), 0) << "from the origin";
  EXPECT_EQ(KsTextLayoutEngine().hitTest(document, KsPointF(100, 50), 107), 1);
}

TEST(KsTextLayoutEngineTest, SelectionRunsBetweenTheTwoCaretLinesOverTheRightOnesHeight) {
  KsTextDocument document;
  Fill(&document, u"abcdefghij", {0}, {0});
  const KsRectF rect(0, 0, 200, 40);
  struct Case {
    int cursor;
    int anchor;
    KsRectF selection;
  };
  // Position 2 has its caret at 14 - 2 = 12 and position 5 at 35 - 2 = 33. The rectangle includes
  // both caret columns, 33 - 12 + 1 = 22 wide, and is one line plus a pixel, 15, high.
  const Case cases[] = {
      {5, 2, KsRectF(12, 0, 22, 15)},  // carets at 12 and 33
      {2, 5, KsRectF(12, 0, 22, 15)},  // either way round
      {10, 0, KsRectF(1, 0, 67, 15)},  // carets at 1 and 67 (the end)
      {0, 10, KsRectF(1, 0, 67, 15)},
      {10, 99, KsRectF(1, 0, 0, 0)},   // one position once clamped: none
  };
  for (const Case& c : cases) {
    document.cursor().setPosition(c.cursor);
    document.anchor().setPosition(c.anchor);
    std::vector<KsRectF> rects;
    const bool selected = KsTextLayoutEngine().selectionRects(document, rect, &rects);
    // A zero width marks the case in which the clamped positions meet and nothing is selected.
    if (c.selection.width == 0) {
      EXPECT_FALSE(selected);
      EXPECT_TRUE(rects.empty());
      continue;
    }
    EXPECT_TRUE(selected) << c.cursor << " " << c.anchor;
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0], c.selection) << c.cursor << " " << c.anchor;
  }
}

TEST(KsTextLayoutEngineTest, BoundingRectUnitesTheFragmentRectangles) {
  KsTextDocument document;
  Fill(&document, u"abcdefghijklmnop", {0, 4, 9, 12}, {0, 0, 0, 0});
  KsRectF bounds;
  EXPECT_TRUE(KsTextLayoutEngine().boundingRect(document, KsRectF(5, 5, 60, 100), &bounds));
  // Laid out from x 5, efghi ends at 68 and mnop's line ends at 33, so the union spans 63 by 28.
  EXPECT_EQ(bounds, KsRectF(5, 5, 63, 28));
}

TEST(KsTextLayoutEngineTest, InvalidateClearsOnlyTheLayoutFlagsItIsGiven) {
  KsTextLayoutEngine engine;
  // All eight low bits set, so each call shows which of them the mask clears.
  engine.setFlags(0xFF);
  engine.invalidate(1);
  EXPECT_EQ(engine.flags(), 0xFE);
  // Only bits 1, 2 and 4 respond: 4 is cleared, while 8 and 0x100 are left, so 0xFE becomes 0xFA.
  engine.invalidate(4 | 8 | 0x100);
  EXPECT_EQ(engine.flags(), 0xFA);
  // -1 clears the one responding bit still set, 2, giving 0xF8; bit 8 stays.
  engine.invalidate(-1);
  EXPECT_EQ(engine.flags(), 0xF8);
}
