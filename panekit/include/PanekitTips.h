#pragma once
// Tips beside views of the host's own skinned windows: a corner tip pointing at its view, a common
// tip placed by focus points, a result tip over the window, a notice tip under its view. A tip is
// made from a definition (JSON naming an XML file and an element in it), given a target view and a
// sink, shown, hidden, changed, closed, and walked through in named groups; the host forwards
// events of its windows so that tips follow their views. One process-wide manager keeps the tips;
// the functions run on the GUI thread. Tip ids count from 1 and are never reused. Functions given
// id 0 fail without touching the manager; every other call made after the manager was destroyed
// (at exit or when the library is unloaded) throws std::runtime_error("Dead Reference Detected").
//
// The definition: {"file": "<XML file>", "node": "<element name>"}. The file's root element is
// <tips>; the element named by "node" holds an optional <wndData> (attributes wndStyle, wndExStyle,
// tipWidth, tipHeight, timer, marginLeft, marginTop, marginRight, marginBottom; corner tips
// wndBody, targetTag, cornerStyle; common tips wndLayout, targetTag and the focus points
// targetFocusCenter, targetFocusPerH, targetFocusPerV, targetFocusX, targetFocusY and the same with
// "tip" for the tip's own; result tips wndLayout, wndBody; notices wndBody, targetTag) and, from
// its first <viewData> on, one view change per element (viewTag, attribute, value).

#include "PanekitApi.h"
#include "base/WinTypes.h"
#include "com/Unknown.h"
#include "vpuifrm/VPDUIView.h"

// The host's sink of a tip; each call is bracketed by AddRef and Release. The slot order is part of
// the interface.
class IPanekitEvent : public IUnknown {
 public:
  // A view of a corner, common or notice tip was clicked.
  virtual void onTipClick(vp::dui::VPDUIView view) = 0;
  // 1: the tip's timer fired (result tips close instead).
  virtual void onTipEvent(int code) = 0;

 protected:
  ~IPanekitEvent() = default;
};

enum VPEWtlTipType {
  TipCorner = 1,
  TipCommon = 2,
  TipResult = 21,
  TipHallNotify = 22,
};

// panekit_tips_host_notify_evnet's codes: the host's windows moved, a view was shown, hidden,
// shown again, or changed its visibility.
constexpr int kTipsNotifyMoved = 1;
constexpr int kTipsNotifyShow = 10;
constexpr int kTipsNotifyHide = 11;
constexpr int kTipsNotifyRestore = 12;
constexpr int kTipsNotifyVisibility = 14;

class PANEKIT_API PanekitTips {
 public:
  // The skinned-window manager tips are made with; -1 for 0 (kept, so that tips then fail).
  static int panekit_tips_init(unsigned manager);
  // Closes every tip and forgets every group; 0.
  static int panekit_tips_uninit();
  // A new tip of the type from the definition, in the group (null or empty: "defaultGroup"); its
  // id, 0 on failure.
  static unsigned panekit_tips_new(int type, const WCHAR* config, const WCHAR* group);
  static bool panekit_tips_is_valid(unsigned id);
  // The tip's sink (null allowed): a reference is taken on it, the previous one let go.
  static int panekit_tips_cfg_event(unsigned id, IPanekitEvent* sink);
  // The view the tip shows beside (when the view is valid).
  static int panekit_tips_cfg_show_pos(unsigned id, vp::dui::VPDUIView view);
  // Shows the tip, beside the view when it is valid; the first show creates its window.
  static int panekit_tips_show(unsigned id, vp::dui::VPDUIView view);
  static int panekit_tips_hide(unsigned id);
  static int panekit_tips_close(unsigned id);
  // Applies the view changes given since the last apply.
  static int panekit_tips_commit(unsigned id);
  // Changes (or adds) the view change of that view tag and attribute.
  static int panekit_tips_modify_data(unsigned id, const WCHAR* viewTag, const WCHAR* attribute, const WCHAR* value);
  // An event of the host's window that holds the view (a kTipsNotify* code); 0 when taken.
  static int panekit_tips_host_notify_evnet(vp::dui::VPDUIView view, int code);
  // Closes the tip and shows the next one of its group (beside the view); the next id, 0 when none.
  static unsigned panekit_tips_next(unsigned id);
  static unsigned panekit_tips_next(unsigned id, vp::dui::VPDUIView view);
  // Shows the first tip of the group.
  static int panekit_tips_group_show(const WCHAR* group);
  // Closes every tip of the group and forgets it.
  static int panekit_tips_group_close(const WCHAR* group);

  PanekitTips& operator=(const PanekitTips& other);
};
