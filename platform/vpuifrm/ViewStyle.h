#pragma once
// What a view's attributes say, parsed from their text as layouts and setAttribute give it.
//
// Geometry: fixPos="x,y,w,h" places a view in its parent (out of any flow); fixSize="w,h",
// fixWidth and fixHeight size it; "-n" stands for the parent's extent less n (for x and y: n from
// the parent's right or bottom edge to the view's). layout="row" or "column" flows the children;
// fill="1" takes what the fixed children leave. Look: skin (background image), bgColor
// ("#RRGGBB" or "#AARRGGBB"), text, fontSize, bold, color, align (left, center, right), skinSrc,
// subImageSrc and scaleType (fit, center, topLeft) of images. Behaviour: caption="1" drags the
// window, sysCommand (close, minimize, maximize) of buttons, childId of real views, interval of
// movies (ms), visible, itemWidth of menu hosts, onlyDraw of items. Numbers beyond their range
// (geometry 0 to kLargestExtent) are malformed.

#include <optional>
#include <string>
#include <string_view>

#include "base/WinTypes.h"
#include "gdiplus/GdiPlus.h"

namespace vp {
namespace dui {

enum class Flow { None, Row, Column };
enum class TextAlign { Left, Center, Right };
enum class ScaleType { Fit, Center, TopLeft };
enum class SysCommand { None, Close, Minimize, Maximize };

// One number of a geometry attribute: n, or n taken from the parent's far extent ("-n").
struct Extent {
  bool set = false;
  bool fromFar = false;
  int value = 0;
};

struct ViewStyle {
  Extent x;
  Extent y;
  Extent width;
  Extent height;
  bool positioned = false;
  Flow flow = Flow::None;
  bool fill = false;
  bool caption = false;
  bool visible = true;

  std::u16string skin;
  std::optional<Gdiplus::ARGB> background;
  std::u16string text;
  int fontSize = 12;
  bool bold = false;
  Gdiplus::ARGB color = 0xFF333333;
  TextAlign align = TextAlign::Left;

  std::u16string source;
  int subImage = 0;
  ScaleType scale = ScaleType::Fit;

  SysCommand sysCommand = SysCommand::None;
  unsigned childId = 0;
  int interval = 100;

  int itemWidth = -1;     // menu host: the column's width; -1: the host's own
  bool onlyDraw = false;  // item: drawn, but takes no hover, selection or click
};

enum class AttributeResult { Applied, Unknown, Malformed };

// The largest number a geometry attribute takes (fixPos, fixSize, fixWidth, fixHeight, itemWidth; a
// layout's size and an image's grid are read the same way): a larger one is malformed, so that no
// sum of a few of them overflows.
constexpr int kLargestExtent = 32767;
// The widest image GDI+ decodes: no strip has more frames, no frame index goes beyond.
constexpr int kLargestImageSide = 16384;

AttributeResult ApplyStyleAttribute(ViewStyle& style, std::string_view name, const std::u16string& value);

// Whole numbers as attributes write them, blanks around them allowed.
std::optional<long> ParseNumber(const std::u16string& text);
// A whole number from `lowest` to `highest`; none when malformed or beyond.
std::optional<long> ParseNumberWithin(const std::u16string& text, long lowest, long highest);
// A view's id: a whole number that fits 32 bits, a negative one taken as its 32-bit word.
std::optional<unsigned> ParseViewId(const std::u16string& text);

}  // namespace dui
}  // namespace vp
