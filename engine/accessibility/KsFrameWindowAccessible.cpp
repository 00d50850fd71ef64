/*
 * Extends the item interface for frame windows, with the window itself as the item. window()
 * re-casts the item on each call, so once the window is gone it gives null and each override falls
 * back to the item behaviour.
 */
#include "accessibility/KsFrameWindowAccessible.h"

#include "user/User.h"
#include "widgets/KsGraphicsFrameItem.h"
#include "window/KsFrameWindow.h"

KsFrameWindowAccessible::KsFrameWindowAccessible(KsFrameWindow* window) : KsItemAccessible(window) {}

KsFrameWindow* KsFrameWindowAccessible::window() const { return ksCast<KsFrameWindow>(item()); }

std::vector<KsGraphicsItem*> KsFrameWindowAccessible::accessibleChildren() const {
  KsFrameWindow* frame = window();
  if (frame == nullptr) return {};
  std::vector<KsGraphicsItem*> own = accessibleChildrenOf(frame);
  std::vector<KsGraphicsItem*> background = accessibleChildrenOf(frame->background());
  std::vector<KsGraphicsItem*> popups = accessibleChildrenOf(frame->popupLayer());
  // The order is the background's children, then the window's own, then the pop-up layer's, so
  // pop-ups get the highest ids; when neither layer has any, the own list is used as is.
  if (background.empty() && popups.empty()) return own;
  background.insert(background.end(), own.begin(), own.end());
  background.insert(background.end(), popups.begin(), popups.end());
  return background;
}

KsString KsFrameWindowAccessible::text(int kind, int child) const {
  KsString answer = KsItemAccessible::text(kind, child);
  if (kind == Name && child == 0 && answer.isEmpty() && window() != nullptr) return window()->title();
  return answer;
}

int KsFrameWindowAccessible::state(int child) const {
  int bits = KsItemAccessible::state(child);
  const KsFrameWindow* frame = window();
  // Movable and Sizeable are only added for the window itself.
  if (child != 0 || frame == nullptr) return bits;
  if (frame->hasFlag(KsGraphicsItem::Movable)) bits |= Movable;
  if (frame->testAttribute(KsFrameWindow::Resizable)) bits |= Sizeable;
  return bits;
}

bool KsFrameWindowAccessible::doAction(int action, int child, const KsVariant& parameters) {
  KsFrameWindow* frame = window();
  const bool activates = (action == DefaultAction || action == SetFocus) && child == 0;
  // Anything other than activating an enabled window that has a native handle goes to the item's
  // focus action.
  if (!activates || frame == nullptr || !frame->isEnabled() || frame->winId() == nullptr) {
    return KsItemAccessible::doAction(action, child, parameters);
  }
  SetActiveWindow(frame->winId());
  return true;
}
