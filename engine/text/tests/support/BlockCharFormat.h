#pragma once
// What the text tests share: a character format whose every UTF-16 unit is a 7 x 14 pixel block,
// so that layouts, caret lines, hit tests and selections have exact answers, and which draws a
// fragment as a filled rectangle of its colour (nothing for a transparent one).

#include <initializer_list>
#include <vector>

#include "paint/KsColor.h"
#include "text/KsCharFormat.h"

class KsTextDocument;

namespace text_testing {

constexpr int kUnitWidth = 7;
constexpr int kUnitHeight = 14;

class BlockCharFormat : public KsCharFormat {
 public:
  explicit BlockCharFormat(const KsColor& color = KsColor(0, 0, 0, 0)) : m_color(color) {}

  KsSizeF measure(const KsString& text) const override;
  void draw(KsPainter* painter, const KsRectF& rect, const KsString& text) const override;

  const KsColor& color() const { return m_color; }

 private:
  KsColor m_color;
};

// Gives the document the text and fragments; its character formats become block formats of the
// colours (the old ones deleted).
void Fill(KsTextDocument* document, const KsString& text, const std::vector<int>& fragmentStarts,
          const std::vector<int>& fragmentFormats, std::initializer_list<KsColor> colors = {KsColor(0, 0, 0, 0)});

}  // namespace text_testing
