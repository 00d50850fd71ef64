#pragma once
// What the views of a skinned window report, and the sink interface that hears it.

#include "base/WinTypes.h"
#include "vpuifrm/VPDUIView.h"

namespace vp {
namespace dui {

class VPDUIFrame;

// Event kinds and codes.
constexpr int kEventKindView = 2;       // a window or view event, by code
constexpr int kEventKindDrawState = 3;  // an item's draw state changed, before it is painted
constexpr int kEventKindItemClick = 4;  // an item of an item host was clicked
constexpr int kEventKindTab = 5;        // a tab host's selection

constexpr int kEventCreated = 1;
constexpr int kEventDestroyed = 2;
constexpr int kEventClick = 1100;    // pressed and released on one view
constexpr int kEventResized = 1101;  // the view's region changed in a layout pass
constexpr int kEventTabSelected = 1401;

constexpr int kDrawStateNormal = 1301;
constexpr int kDrawStateHover = 1302;
constexpr int kDrawStateSelected = 1304;

}  // namespace dui
}  // namespace vp

// One event. The texts are valid for the call; none is null.
struct VPEventContainerArgs {
  int eventType;          // the kind
  unsigned viewId;        // the view it comes from: the item host for kinds 3 to 5
  const WCHAR* viewTag;   // that view's tag, "" when it has none
  int eventCode;          // kind 2: created, destroyed, click, resized; kind 5: tab selected
  int itemIndex;          // kinds 3 to 5: the item's place in its host; else -1
  unsigned itemId;        // kinds 3 to 5: the item's id (a tab's number); else 0
  int itemState;          // kind 3: the item's new draw state; else 0
  const WCHAR* clickTag;  // kind 4: the tag of the innermost tagged view clicked in the item
};

// The slot order is part of the interface.
class IVPDUIFrameEvent {
 public:
  // 0 when handled, which ends the event's way; -1 hands it to the next sink. `view` is the view
  // the event is about (the item for kinds 3 and 4, the host for kind 5); `frame` is its window.
  virtual int onEvent(vp::dui::VPDUIView view, VPEventContainerArgs* args, vp::dui::VPDUIFrame* frame) = 0;
  // Custom drawing of a view. Draw states come as kind 3 events; vpuifrm never calls this.
  virtual int onDraw(vp::dui::VPDUIView view, VPEventContainerArgs* args) = 0;

 protected:
  ~IVPDUIFrameEvent() = default;
};
