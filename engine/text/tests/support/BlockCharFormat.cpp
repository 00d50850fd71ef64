/*
 * Implements the shared test format and helper: each UTF-16 unit measures 7 pixels wide, and a
 * line is always 14 pixels high. draw fills the fragment's rectangle in the format's colour. Fill
 * rewrites a document's text, fragment lists and character formats in one call.
 */
#include "support/BlockCharFormat.h"

#include "paint/KsPainter.h"
#include "text/KsTextDocument.h"

namespace text_testing {

KsSizeF BlockCharFormat::measure(const KsString& text) const {
  return KsSizeF(kUnitWidth * text.length(), kUnitHeight);
}

void BlockCharFormat::draw(KsPainter* painter, const KsRectF& rect, const KsString& text) const {
  // A transparent format or an empty fragment draws nothing, so caret and selection tests see only
  // their own ink.
  if (m_color.alpha != 0 && !text.isEmpty()) painter->fillRect(rect, m_color);
}

void Fill(KsTextDocument* document, const KsString& text, const std::vector<int>& fragmentStarts,
          const std::vector<int>& fragmentFormats, std::initializer_list<KsColor> colors) {
  document->text() = text;
  document->fragmentStarts() = fragmentStarts;
  document->fragmentFormats() = fragmentFormats;
  // The document deletes the formats in its list, so the old ones are deleted here before the list
  // is cleared and refilled.
  for (KsCharFormat* format : document->charFormats()) delete format;
  document->charFormats().clear();
  // One block format per colour, in order, so fragment format indexes select colours by position.
  for (const KsColor& color : colors) document->charFormats().push_back(new BlockCharFormat(color));
}

}  // namespace text_testing
