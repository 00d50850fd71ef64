#pragma once
// The definitions of the four kinds of tips, each with the window data of its own.

#include <string>

#include "PanekitTipsWndDataBase.h"

constexpr char16_t kDefaultTipBody[] = u"tooltip_default_body";

// A corner tip: its body, the anchor's tag, the corner's style bits; the corner measures 7 x 5
// and empty margins are 8.
class PanekitTipWndDataCorner : public PanekitTipsWndDataBase {
 public:
  void readWndData(const vp::VPXmlElement& element) override;

  std::u16string bodyLayout;
  std::u16string targetTag;
  int cornerStyle = 0;
  int cornerWidth = 0;
  int cornerHeight = 0;
};

// A common tip: its window layout, the anchor's tag and the two focus points that meet, each by a
// fraction of the size (0.0: unset) or a position.
class PanekitTipWndDataCommon : public PanekitTipsWndDataBase {
 public:
  void readWndData(const vp::VPXmlElement& element) override;

  std::u16string windowLayout;
  std::u16string targetTag;
  int targetFocusX = 0;
  int targetFocusY = 0;
  int tipFocusX = 0;
  int tipFocusY = 0;
  double targetFocusPerH = 0.0;
  double targetFocusPerV = 0.0;
  double tipFocusPerH = 0.0;
  double tipFocusPerV = 0.0;

 private:
  // One focus point: "<prefix>FocusCenter" (1 both fractions half, 2 the horizontal, 3 the
  // vertical), then the fractions still unset, then the positions along an axis whose fraction is
  // still unset.
  void readFocus(const vp::VPXmlElement& element, const std::string& prefix, double& perH, double& perV, int& x,
                 int& y);
};

// A result tip: its window layout and body; empty margins are 15.
class PanekitTipWndDataResult : public PanekitTipsWndDataBase {
 public:
  void readWndData(const vp::VPXmlElement& element) override;

  std::u16string windowLayout;
  std::u16string bodyLayout;
};

// A notice: its body and the anchor's tag; an empty left margin is 9, the others 4.
class PanekitTipWndDataNotify : public PanekitTipsWndDataBase {
 public:
  void readWndData(const vp::VPXmlElement& element) override;

  std::u16string bodyLayout;
  std::u16string targetTag;
};
