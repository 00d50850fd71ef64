// Drawing and measuring strings: lines laid out by Qt, placed as GDI+'s generic default format
// places them (near alignment, a padding of one sixth of the em size on either side).

#include <algorithm>
#include <cmath>
#include <limits>

#include <QTextLayout>

#include "gdiplus/GdiplusObjects.h"

using namespace Gdiplus;
using winport::gdiplus::IsStarted;

namespace {

constexpr qreal kUnlimited = std::numeric_limits<int>::max() / 4;
// A measured box comes back as floats: its width may lose a little of the text's, which must not
// wrap a text drawn into the box it measured.
constexpr qreal kFloatSlack = 1.0 / 64;

struct LaidOut {
  QRectF box;          // the text with its padding, in layout coordinates
  QPointF origin;      // where the layout's (0, 0) goes
  int codepoints = 0;  // units of the laid-out text placed
  int lines = 0;
};

// GDI+ breaks lines at CR LF, CR or LF; Qt at its line separator.
QString LinesFor(const WCHAR* text, int length) {
  QString lines = QString::fromUtf16(text, length);
  lines.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
  lines.replace(QLatin1Char('\r'), QChar::LineSeparator);
  lines.replace(QLatin1Char('\n'), QChar::LineSeparator);
  return lines;
}

// The line's width without the blanks at its end, which GDI+ leaves out unless asked.
qreal InkedWidth(const QString& text, const QTextLine& line) {
  int end = line.textStart() + line.textLength();
  while (end > line.textStart() && text.at(end - 1).isSpace()) --end;
  if (end == line.textStart() + line.textLength()) return line.naturalTextWidth();
  return std::abs(line.cursorToX(end) - line.cursorToX(line.textStart()));
}

LaidOut Layout(QTextLayout& layout, const GpFont& font, const RectF& rect, INT flags) {
  const qreal padding = font.pixelSize / 6.0;
  const bool wraps = rect.Width > 0 && (flags & StringFormatFlagsNoWrap) == 0;
  const qreal lineWidth = wraps ? std::max<qreal>(rect.Width - 2 * padding + kFloatSlack, 0) : kUnlimited;
  const bool limitLines = rect.Height > 0 && (flags & StringFormatFlagsLineLimit) != 0;

  const bool measuresTrailingSpaces = (flags & StringFormatFlagsMeasureTrailingSpaces) != 0;
  QTextOption option;
  option.setWrapMode(wraps ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  if (measuresTrailingSpaces) option.setFlags(QTextOption::IncludeTrailingSpaces);
  layout.setTextOption(option);

  LaidOut result;
  qreal y = 0;
  qreal width = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLeadingIncluded(true);
    line.setLineWidth(lineWidth);
    if (limitLines && result.lines > 0 && y + line.height() > rect.Height) break;
    line.setPosition(QPointF(0, y));
    y += line.height();
    width = std::max(width, measuresTrailingSpaces ? line.naturalTextWidth() : InkedWidth(layout.text(), line));
    result.codepoints = line.textStart() + line.textLength();
    ++result.lines;
  }
  layout.endLayout();

  result.origin = QPointF(rect.X + padding, rect.Y);
  if (result.lines > 0 && result.codepoints > 0) {
    const qreal height = rect.Height > 0 && (flags & StringFormatFlagsNoClip) == 0 ? std::min<qreal>(y, rect.Height) : y;
    result.box = QRectF(rect.X, rect.Y, width + 2 * padding, height);
  } else {
    result.box = QRectF(rect.X, rect.Y, 0, 0);
  }
  return result;
}

bool Valid(const RectF& rect) {
  return std::isfinite(rect.X) && std::isfinite(rect.Y) && std::isfinite(rect.Width) && std::isfinite(rect.Height);
}

}  // namespace

GpStatus GdipDrawString(GpGraphics* graphics, const WCHAR* text, INT length, const GpFont* font, const RectF* layout,
                        const GpStringFormat* format, const GpBrush* brush) {
  if (!IsStarted()) return GdiplusNotInitialized;
  if (graphics == nullptr || text == nullptr || font == nullptr || layout == nullptr || brush == nullptr ||
      !Valid(*layout)) {
    return InvalidParameter;
  }
  if (length < 0) length = static_cast<INT>(std::char_traits<char16_t>::length(text));
  if (length == 0) return Ok;
  const INT flags = format != nullptr ? format->flags : 0;
  QTextLayout lines(LinesFor(text, length), font->font, &graphics->image());
  const LaidOut placed = Layout(lines, *font, *layout, flags);
  if (placed.lines == 0) return Ok;

  QPainter& painter = graphics->painter();
  const bool clips = layout->Width > 0 && layout->Height > 0 && (flags & StringFormatFlagsNoClip) == 0;
  const QRectF area(layout->X, layout->Y, layout->Width, layout->Height);
  if (clips) {
    painter.save();
    painter.setClipRect(area, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
  }
  painter.setPen(winport::gdiplus::AsSolidFill(brush)->color);
  // Line by line: a line cut by the line limit was made but has no place.
  for (int i = 0; i < placed.lines; ++i) lines.lineAt(i).draw(&painter, placed.origin);
  if (clips) painter.restore();
  graphics->touched(clips ? area : placed.box);
  return Ok;
}

GpStatus GdipMeasureString(GpGraphics* graphics, const WCHAR* text, INT length, const GpFont* font,
                           const RectF* layout, const GpStringFormat* format, RectF* boundingBox, INT* codepointsFitted,
                           INT* linesFilled) {
  if (!IsStarted()) return GdiplusNotInitialized;
  if (graphics == nullptr || text == nullptr || font == nullptr || layout == nullptr || boundingBox == nullptr ||
      !Valid(*layout)) {
    return InvalidParameter;
  }
  if (length < 0) length = static_cast<INT>(std::char_traits<char16_t>::length(text));
  LaidOut placed;
  placed.box = QRectF(layout->X, layout->Y, 0, 0);
  bool whole = true;
  if (length > 0) {
    QTextLayout lines(LinesFor(text, length), font->font, &graphics->image());
    placed = Layout(lines, *font, *layout, format != nullptr ? format->flags : 0);
    whole = placed.codepoints >= lines.text().length();
  }
  *boundingBox = RectF {static_cast<REAL>(placed.box.x()), static_cast<REAL>(placed.box.y()),
                        static_cast<REAL>(placed.box.width()), static_cast<REAL>(placed.box.height())};
  // Counted in the caller's text, where a CR LF line break is two units.
  if (codepointsFitted != nullptr) *codepointsFitted = whole ? length : placed.codepoints;
  if (linesFilled != nullptr) *linesFilled = placed.lines;
  return Ok;
}
