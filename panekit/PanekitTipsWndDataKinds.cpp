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
  return body.empty() ? std::u16string(kDefaultTipBody) : body;
}

// One focus point: "<prefix>FocusCenter" (1 both fractions half, 2 the horizontal, 3 the vertical),
// then the fractions still unset, then the positions along an axis whose fraction is still unset.
void ReadFocus(const vp::VPXmlElement& element, const std::string& prefix, double& perH, double& perV, int& x,
               int& y) {
  switch (element.intAttribute((prefix + "FocusCenter").c_str())) {
    case 1:
      perH = kCentre;
      perV = kCentre;
      break;
    case 2: perH = kCentre; break;
    case 3: perV = kCentre; break;
    default: break;
  }
  if (perH == 0.0) perH = element.doubleAttribute((prefix + "FocusPerH").c_str());
  if (perV == 0.0) perV = element.doubleAttribute((prefix + "FocusPerV").c_str());
  if (perH == 0.0) x = element.intAttribute((prefix + "FocusX").c_str());
  if (perV == 0.0) y = element.intAttribute((prefix + "FocusY").c_str());
}

}  // namespace

void PanekitTipWndDataCorner::readWndData(const vp::VPXmlElement& element) {
  PanekitTipsWndDataBase::readWndData(element);
  bodyLayout = BodyOrDefault(element);
  targetTag = TextAttribute(element, "targetTag");
  cornerStyle = element.intAttribute("cornerStyle");
  cornerWidth = kCornerWidth;
  cornerHeight = kCornerHeight;
  for (int* margin : {&marginLeft, &marginTop, &marginRight, &marginBottom}) DefaultIfZero(*margin, kCornerMargin);
}

void PanekitTipWndDataCommon::readWndData(const vp::VPXmlElement& element) {
  PanekitTipsWndDataBase::readWndData(element);
  windowLayout = TextAttribute(element, "wndLayout");
  targetTag = TextAttribute(element, "targetTag");
  ReadFocus(element, "target", targetFocusPerH, targetFocusPerV, targetFocusX, targetFocusY);
  ReadFocus(element, "tip", tipFocusPerH, tipFocusPerV, tipFocusX, tipFocusY);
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
