#pragma once
// What a tip's definition says: read from the XML element that a small JSON text names
// ({"file": ..., "node": ...}), it gives the tip window its styles, sizes, margins, layouts and
// focus points, and the view changes the window applies. The kinds (corner, common, result,
// notice) read their own window data. The host may change or add view changes later.

#include <string>
#include <vector>

#include "base/WinTypes.h"
#include "user/Window.h"
#include "vpuifrm/VPDUIView.h"

namespace vp {
class VPXmlElement;
}

// One view change: the view's tag, the attribute and its value.
struct PanekitTipViewData {
  std::u16string viewTag;
  std::u16string attribute;
  std::u16string value;
};

class PanekitTipsWndDataBase {
 public:
  PanekitTipsWndDataBase() = default;
  virtual ~PanekitTipsWndDataBase() = default;
  PanekitTipsWndDataBase(const PanekitTipsWndDataBase&) = delete;
  PanekitTipsWndDataBase& operator=(const PanekitTipsWndDataBase&) = delete;

  // Reads the definition the configuration names; false leaves the tip unmade.
  bool load(const WCHAR* config);
  // Reads the window data from a "wndData" element: the styles (kept when 0), sizes, timer and
  // margins; kinds add their own. An invalid element reads as one without attributes. A number
  // beyond its range makes the load fail.
  virtual void readWndData(const vp::VPXmlElement& element);
  // One view change from this element and each sibling after it, whatever their names.
  virtual void readViewData(const vp::VPXmlElement& first);
  // Replaces the value of the first change of that view tag and attribute, or adds one; false when
  // any text is null or empty.
  bool modify(const WCHAR* viewTag, const WCHAR* attribute, const WCHAR* value);

  HWND targetWindow = nullptr;
  vp::dui::VPDUIView targetView;
  DWORD wndStyle = 0;
  DWORD wndExStyle = WS_EX_LAYERED;
  std::vector<PanekitTipViewData> viewChanges;
  int tipWidth = 0;
  int tipHeight = 0;
  int timer = 0;
  int marginLeft = 0;
  int marginTop = 0;
  int marginRight = 0;
  int marginBottom = 0;

 protected:
  // A number that sizes or places the tip (sizes, margins, focus positions), within
  // -kLargestTipGeometry..kLargestTipGeometry as written; one beyond is logged and fails the load.
  // Absent or malformed reads as 0, as every number of a definition does.
  int geometryAttribute(const vp::VPXmlElement& element, const char* name);
  // A focus fraction, from kLowestFocusFraction to kHighestFocusFraction; one beyond (or not a
  // number) is logged and fails the load.
  double fractionAttribute(const vp::VPXmlElement& element, const char* name);

 private:
  std::string m_file;  // for the log
  bool m_refused = false;
};

constexpr int kLargestTipGeometry = 32767;
constexpr double kLowestFocusFraction = -1.0;
constexpr double kHighestFocusFraction = 2.0;

// The text of an attribute; empty when absent.
std::u16string TextAttribute(const vp::VPXmlElement& element, const char* name);
