/*
 * Each kind's readWndData first runs the base reading, then adds its own layouts and anchor tag.
 * It then fills margins left at 0 with its own defaults, so a margin written as 0 also takes the
 * default. The common kind instead reads two focus points, target and tip, each set by a centre
 * code, by fractions or by positions.
 */
#include "PanekitTipsWndDataKinds.h"

#include "vpcommon/VPXmlElement.h"

namespace {

constexpr int kCornerWidth = 7;
constexpr int kCornerHeight = 5;
constexpr int kCornerMargin = 8;
constexpr int kNoticeLeftMargin = 9;
constexpr int kNoticeMargin = 4;
constexpr int kResultMargin = 15;
constexpr double kCentre = 0.5;

void DefaultIfZero(int& value, int fallback) {
  if (value == 0) value = fallback;
}

std::u16string BodyOrDefault(const vp::VPXmlElement& element) {
  const std::u16string body = TextAttribute(element, "wndBody");
  // An absent or empty wndBody falls back to kDefaultTipBody; the result kind reads wndBody
  // without this fallback.
  return body.empty() ? std::u16string(kDefaultTipBody) : body;
}

}  // namespace

void PanekitTipWndDataCorner::readWndData(const vp::VPXmlElement& element) {
  PanekitTipsWndDataBase::readWndData(element);
  bodyLayout = BodyOrDefault(element);
  targetTag = TextAttribute(element, "targetTag");
  cornerStyle = element.intAttribute("cornerStyle");
  // The corner size is fixed here and not read from the definition.
  cornerWidth = kCornerWidth;
  cornerHeight = kCornerHeight;
  for (int* margin : {&marginLeft, &marginTop, &marginRight, &marginBottom}) DefaultIfZero(*margin, kCornerMargin);
}

void PanekitTipWndDataCommon::readWndData(const vp::VPXmlElement& element) {
  PanekitTipsWndDataBase::readWndData(element);
  windowLayout = TextAttribute(element, "wndLayout");
  targetTag = TextAttribute(element, "targetTag");
  readFocus(element, "target", targetFocusPerH, targetFocusPerV, targetFocusX, targetFocusY);
  readFocus(element, "tip", tipFocusPerH, tipFocusPerV, tipFocusX, tipFocusY);
}

void PanekitTipWndDataCommon::readFocus(const vp::VPXmlElement& element, const std::string& prefix, double& perH,
                                        double& perV, int& x, int& y) {
  switch (element.intAttribute((prefix + "FocusCenter").c_str())) {
    case 1:
      perH = kCentre;
      perV = kCentre;
      break;
    case 2: perH = kCentre; break;
    case 3: perV = kCentre; break;
    default: break;
  }
  // Fractions are read only for axes the centre code left unset; for code 2, perH is already 0.5,
  // so only the vertical fraction is read.
  if (perH == 0.0) perH = fractionAttribute(element, (prefix + "FocusPerH").c_str());
  if (perV == 0.0) perV = fractionAttribute(element, (prefix + "FocusPerV").c_str());
  // An axis whose fraction is still 0.0 after reading, including one written as 0, takes a
  // position instead; for code 1 neither position is read.
  if (perH == 0.0) x = geometryAttribute(element, (prefix + "FocusX").c_str());
  if (perV == 0.0) y = geometryAttribute(element, (prefix + "FocusY").c_str());
}

void PanekitTipWndDataResult::readWndData(const vp::VPXmlElement& element) {
  PanekitTipsWndDataBase::readWndData(element);
  windowLayout = TextAttribute(element, "wndLayout");
  bodyLayout = TextAttribute(element, "wndBody");
  for (int* margin : {&marginLeft, &marginTop, &marginRight, &marginBottom}) DefaultIfZero(*margin, kResultMargin);
}

void PanekitTipWndDataNotify::readWndData(const vp::VPXmlElement& element) {
  PanekitTipsWndDataBase::readWndData(element);
  bodyLayout = BodyOrDefault(element);
  targetTag = TextAttribute(element, "targetTag");
  DefaultIfZero(marginLeft, kNoticeLeftMargin);
  for (int* margin : {&marginTop, &marginRight, &marginBottom}) DefaultIfZero(*margin, kNoticeMargin);
}
