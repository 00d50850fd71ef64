/*
 * Presents the application object as the root of the accessible tree. Every call rebuilds its
 * children from the application's open windows, so a child id is only a position, counted from 1,
 * in the current list; a window opening or closing shifts the ids after it. Name, state and action
 * all follow the native active window, which is matched against the window handles of the listed
 * frames.
 */
#include "accessibility/KsApplicationAccessible.h"

#include "accessibility/KsAccessibleFactories.h"
#include "accessibility/KsItemAccessible.h"
#include "core/KsApplication.h"
#include "resource/KsUrl.h"
#include "scene/KsGraphicsScene.h"
#include "scene/KsGraphicsView.h"
#include "user/User.h"
#include "window/KsFrameWindow.h"
#include "window/KsWindow.h"

namespace {

// The program's own action: activate its window.
constexpr int kActivateAction = 1;

}  // namespace

KsApplicationAccessible::KsApplicationAccessible(KsApplication* application) : KsAccessibleInterface(application) {}

std::vector<KsFrameWindow*> KsApplicationAccessible::windows() const {
  std::vector<KsFrameWindow*> found;
  const auto* application = ksCast<KsApplication>(object());
  if (application == nullptr) return found;
  const KsApplication::WindowSet open = application->windows();
  for (KsWindow* window : *open) {
    const auto* view = ksCast<KsGraphicsView>(window->ownerItem());
    // A window is left out when it has no native handle, when its owner item is not a graphics
    // view, or when that view has no scene; otherwise the scene's frame-window role item is listed
    // if it is a frame window.
    if (window->winId() == nullptr || view == nullptr || view->scene() == nullptr) continue;
    if (auto* frame = ksCast<KsFrameWindow>(view->scene()->roleItem(KsGraphicsScene::FrameWindowItem))) {
      found.push_back(frame);
    }
  }
  return found;
}

KsFrameWindow* KsApplicationAccessible::activeWindow() const {
  // The match is by native handle, so an active window that belongs to none of the listed frames
  // gives null.
  const HWND active = GetActiveWindow();
  if (active == nullptr) return nullptr;
  for (KsFrameWindow* window : windows()) {
    if (window->winId() == active) return window;
  }
  return nullptr;
}

int KsApplicationAccessible::childCount() const { return static_cast<int>(windows().size()); }

int KsApplicationAccessible::indexOfChild(const KsAccessibleInterface* child) const {
  if (child == nullptr) return -1;
  const std::vector<KsFrameWindow*> listed = windows();
  for (std::size_t i = 0; i < listed.size(); ++i) {
    if (static_cast<KsRttiObject*>(listed[i]) == child->object()) return static_cast<int>(i) + 1;
  }
  return -1;
}

int KsApplicationAccessible::relationTo(int child, const KsAccessibleInterface* other, int otherChild) const {
  // For the same object, (0, 0) is Self, (0, k) makes the application Ancestor of its own child,
  // and (k, 0) makes it a Child; two child ids are Unrelated.
  if (other == nullptr || object() == nullptr) return Unrelated;
  if (other->object() == object()) {
    if (child == 0 && otherChild == 0) return Self;
    if (child == 0) return Ancestor;
    if (otherChild == 0) return Child;
    return Unrelated;
  }
  const auto* item = ksCast<KsGraphicsItem>(other->object());
  if (item == nullptr) return Unrelated;
  // A listed frame, or any item inside one, has the application as Ancestor; items in windows
  // without a native handle are not reached.
  for (const KsFrameWindow* window : windows()) {
    if (item == window || window->isAncestorOf(item)) return Ancestor;
  }
  return Unrelated;
}

int KsApplicationAccessible::childAt(int x, int y) const {
  const std::vector<KsFrameWindow*> listed = windows();
  for (std::size_t i = 0; i < listed.size(); ++i) {
    // The first visible window in list order whose screen rectangle holds the point wins, not
    // necessarily the topmost one; the answer is never 0, because the application's own rectangle
    // is null.
    if (listed[i]->isVisible() && KsItemAccessible::screenRectOf(listed[i]).contains(x, y)) return static_cast<int>(i) + 1;
  }
  return -1;
}

int KsApplicationAccessible::navigate(int relation, int entry, std::unique_ptr<KsAccessibleInterface>* target) const {
  if (target == nullptr || object() == nullptr) return -1;
  target->reset();
  // There is no Ancestor case, since nothing sits above the application, so upward navigation
  // answers -1.
  switch (relation) {
    case Self: *target = queryAccessibleInterface(object()); break;
    case Child: {
      const std::vector<KsFrameWindow*> listed = windows();
      if (entry >= 1 && entry <= static_cast<int>(listed.size())) {
        *target = queryAccessibleInterface(listed[static_cast<std::size_t>(entry - 1)]);
      }
      break;
    }
    case FocusChild:
      if (KsFrameWindow* active = activeWindow()) *target = queryAccessibleInterface(active);
      break;
    default: return -1;
  }
  return *target != nullptr ? 0 : -1;
}

KsString KsApplicationAccessible::text(int kind, int) const {
  if (object() == nullptr) return KsString();
  switch (kind) {
    case Name: {
      const KsFrameWindow* active = activeWindow();
      // Empty while none of the windows is active.
      return active != nullptr ? active->title() : KsString();
    }
    case Description: return KsUrl(KsString(u"bin:")).path();
    default: return KsString();
  }
}

KsRect KsApplicationAccessible::rect(int) const { return KsRect(); }

int KsApplicationAccessible::role(int) const { return ApplicationRole; }

// Focused exactly when one of the listed windows is the active native window.
int KsApplicationAccessible::state(int) const { return activeWindow() != nullptr ? Focused : 0; }

int KsApplicationAccessible::userActionCount(int) const { return 1; }

KsString KsApplicationAccessible::actionText(int action, int kind, int child) const {
  // Only the default action and kActivateAction on the application itself have texts; any other
  // action or child gives an empty string.
  if ((action != DefaultAction && action != kActivateAction) || child != 0) return KsString();
  if (kind == Name) return KsString(u"Activate");
  if (kind == Description) return KsString(u"Activates the program's main window");
  return KsString();
}

bool KsApplicationAccessible::doAction(int action, int, const KsVariant&) {
  if (action != DefaultAction && action != kActivateAction) return false;
  KsFrameWindow* window = activeWindow();
  // With no active window the first listed window is activated instead; with no windows at all the
  // action fails.
  if (window == nullptr) {
    const std::vector<KsFrameWindow*> listed = windows();
    if (listed.empty()) return false;
    window = listed.front();
  }
  SetActiveWindow(window->winId());
  return true;
}
