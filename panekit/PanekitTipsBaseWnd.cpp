/*
 * Base behaviour of a tip window. Creation goes through a kind's createSkinWindow and then applies
 * the definition, and showing happens only under a visible parent. The window is sized to its body
 * plus margins. applyData is the hub: create runs it, and so does the task's commit. It applies
 * the queued view changes, sizes the window (fixed or measured) and places it. The base kind
 * creates nothing, and its placement and visibility checks simply report success, so each tip kind
 * overrides them. Clicks on views reach the host's sink while the owning task is held.
 */
#include "PanekitTipsBaseWnd.h"

#include <utility>

#include "PanekitTipTask.h"
#include "WideFormat.h"
#include "user/User.h"

namespace {

// Resizing with SWP_HIDEWINDOW hides the tip, which is why applyData shows it again afterwards
// when it was visible.
constexpr UINT kResizeFlags = SWP_NOMOVE | SWP_NOACTIVATE | SWP_HIDEWINDOW;  // 0x92

}  // namespace

PanekitTipsBaseWnd::~PanekitTipsBaseWnd() { setSink(nullptr); }

void PanekitTipsBaseWnd::setSink(IPanekitEvent* sink) {
  if (sink != nullptr) sink->AddRef();
  // Counted before the old sink is released, so setting the same sink again keeps it alive.
  if (IPanekitEvent* old = std::exchange(m_sink, sink)) old->Release();
}

bool PanekitTipsBaseWnd::create() {
  const bool created = createSkinWindow();
  if (created) applyData();
  return created;
}

bool PanekitTipsBaseWnd::show() {
  // A tip whose parent window is hidden is not shown; the task then marks it pending or hidden.
  if (!windowExists() || !IsWindowVisible(GetParent(m_hWnd))) return false;
  // Both steps run even when placing fails, and the result needs both.
  const bool placed = reposition();
  const bool shown = showSkinWindow();
  return placed && shown;
}

bool PanekitTipsBaseWnd::hide() {
  if (!windowExists()) return false;
  ::ShowWindow(m_hWnd, SW_HIDE);
  // True once the window exists, whatever ShowWindow returns.
  return true;
}

bool PanekitTipsBaseWnd::placeAndShow() {
  const bool placed = reposition();
  const bool shown = showSkinWindow();
  return placed && shown;
}

// The base window has no anchor to follow; tip kinds override this and reposition.
bool PanekitTipsBaseWnd::refreshVisibility() { return true; }

void PanekitTipsBaseWnd::close() {
  // The definition pointer is dropped first, so nothing afterwards applies or measures a
  // definition the task may free.
  m_definition = nullptr;
  setSink(nullptr);
  destroyWindow();
}

bool PanekitTipsBaseWnd::reposition() { return true; }

bool PanekitTipsBaseWnd::applyData() {
  // Without a definition or a window there is nothing to apply, and that still counts as success.
  if (m_definition == nullptr || !windowExists()) return true;
  const bool wasVisible = IsWindowVisible(m_hWnd) != FALSE;
  // Hidden while the views change and the window is resized, and shown again below only if it was
  // visible here.
  if (wasVisible) ::ShowWindow(m_hWnd, SW_HIDE);
  for (const PanekitTipViewData& change : m_definition->viewChanges) {
    findViewByTag(change.viewTag.c_str()).setAttribute(change.attribute.c_str(), change.value.c_str());
  }
  rootView().updateView();
  // Each change is applied once: the queue is emptied so the next applyData does not repeat it.
  m_definition->viewChanges.clear();
  // When both sizes are set the window gets that fixed size; when either is 0 the window is
  // measured from its body.
  if (m_definition->tipWidth != 0 && m_definition->tipHeight != 0) {
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, m_definition->tipWidth, m_definition->tipHeight, kResizeFlags);
  } else {
    autoSize();
  }
  // Shown again only if it was visible before and still exists.
  if (wasVisible && windowExists()) ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
  // Placing comes last so it uses the final size, which the kinds need to centre or offset the tip
  // against its anchor.
  reposition();
  return true;
}

bool PanekitTipsBaseWnd::setViewAttribute(const WCHAR* viewTag, const WCHAR* attribute, const WCHAR* value) {
  // Any null or empty argument, or a missing definition, is refused before the view is searched.
  if (viewTag == nullptr || viewTag[0] == 0 || attribute == nullptr || attribute[0] == 0 || value == nullptr ||
      value[0] == 0 || m_definition == nullptr) {
    return false;
  }
  const vp::dui::VPDUIView view = findViewByTag(viewTag);
  if (!view.isValid()) return false;
  view.setAttribute(attribute, value);
  // True once the view is found, whatever setAttribute returns.
  return true;
}

// The base kind creates nothing, so a task given a plain base window ends in the create-failed
// state.
bool PanekitTipsBaseWnd::createSkinWindow() { return false; }

bool PanekitTipsBaseWnd::showSkinWindow() {
  if (!windowExists()) return false;
  ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
  renderWindow();
  return true;
}

bool PanekitTipsBaseWnd::autoSize() {
  if (!windowExists() || m_definition == nullptr) return false;
  // Measured from the body view: e.g. a 200 x 40 body with left, right, top and bottom margins of
  // 8, 8, 6 and 6 makes a 216 x 52 window.
  const vp::dui::VPDUIView body = findViewByTag(u"wtlTooltipsRealBody");
  int bodyWidth = 0;
  int bodyHeight = 0;
  if (!body.getViewRegion(nullptr, nullptr, &bodyWidth, &bodyHeight)) return false;
  const int width = bodyWidth + m_definition->marginLeft + m_definition->marginRight;
  const int height = bodyHeight + m_definition->marginTop + m_definition->marginBottom;
  // resizeWindow is virtual, so a kind may add room, as the corner tip does, while layoutFrame
  // still gets the sizes computed here.
  resizeWindow(width, height);
  layoutFrame(bodyWidth, bodyHeight, width, height);
  return true;
}

bool PanekitTipsBaseWnd::layoutFrame(int bodyWidth, int bodyHeight, int width, int height) {
  const vp::dui::VPDUIView frame = findViewByTag(u"wtlTipsFrame");
  const vp::dui::VPDUIView bodyHost = findViewByTag(u"wtlTooltipsBodyHost");
  const vp::dui::VPDUIView body = findViewByTag(u"wtlTooltipsRealBody");
  if (m_definition == nullptr || !frame.isValid() || !bodyHost.isValid() || !body.isValid()) return false;
  frame.setAttribWidth(width);
  frame.setAttribHeight(height);
  // The body host sits inside the margins at the body's size, and each direct child of the body
  // then takes the body's height.
  SetFixPos(bodyHost, m_definition->marginLeft, m_definition->marginTop, bodyWidth, bodyHeight);
  for (vp::dui::VPDUIView child = body.firstChildView(); child.isValid(); child = body.nextChildView(child)) {
    child.setAttribHeight(bodyHeight);
  }
  rootView().updateView();
  return true;
}

bool PanekitTipsBaseWnd::resizeWindow(int width, int height) {
  return ::SetWindowPos(m_hWnd, nullptr, 0, 0, width, height, kResizeFlags) != FALSE;
}

bool PanekitTipsBaseWnd::createFromLayout(const std::u16string& layoutId) {
  if (m_definition == nullptr) return false;
  // The target window becomes the parent. The rectangle is empty because applyData sizes the
  // window later.
  createWindow(layoutId.c_str(), m_definition->targetWindow, _VP_RECT(), m_definition->wndStyle,
               m_definition->wndExStyle);
  // Success is judged by whether a window now exists.
  return windowExists();
}

bool PanekitTipsBaseWnd::setBody(const std::u16string& layoutId) {
  const vp::dui::ViewStub stub = findViewByTag(u"wtlTooltipsBodyHost").toViewStub();
  // Only a stub that has not been inflated is filled, so a second call returns false and keeps the
  // first body.
  if (!stub.isValid() || stub.isInflate() || !stub.inflateView(layoutId.c_str())) return false;
  stub.updateView();
  return true;
}

vp::dui::VPDUIView PanekitTipsBaseWnd::anchor(const std::u16string& targetTag) const {
  // An empty tag finds nothing, so no search is made.
  if (m_definition == nullptr || targetTag.empty()) return vp::dui::VPDUIView();
  return m_definition->targetView.findViewByTag(targetTag.c_str());
}

RECT PanekitTipsBaseWnd::anchorOnScreen(const vp::dui::VPDUIView& view) const {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  // The region is taken as client coordinates of the target window and moved to the screen from
  // there. m_definition must be set; the callers check it.
  view.getViewRegion(&x, &y, &width, &height);
  POINT corner {x, y};
  ClientToScreen(m_definition->targetWindow, &corner);
  return RECT {corner.x, corner.y, corner.x + width, corner.y + height};
}

bool PanekitTipsBaseWnd::followAnchor(const std::u16string& targetTag) {
  if (!windowExists() || m_definition == nullptr || !m_definition->targetView.isValid() || targetTag.empty()) {
    return false;
  }
  const vp::dui::VPDUIView view = anchor(targetTag);
  // A missing anchor leaves the tip as it is and counts as visible.
  if (!view.isValid()) return true;
  // A visible anchor shows the tip. A hidden one hides it and returns false, which the task
  // records as hidden.
  if (view.isVisible()) return show();
  hide();
  return false;
}

bool PanekitTipsBaseWnd::SetFixPos(const vp::dui::VPDUIView& view, int x, int y, int width, int height) {
  // e.g. 8, 6, 200 and 40 become "8,6,200,40".
  return view.setAttribute(u"fixPos", FormatWide("%d,%d,%d,%d", x, y, width, height).c_str());
}

int PanekitTipsBaseWnd::onEvent(vp::dui::VPDUIView view, VPEventContainerArgs* args, vp::dui::VPDUIFrame* frame) {
  using namespace vp::dui;
  // Only view clicks are handled here; every other event goes to the base window.
  if (args->eventType != kEventKindView || args->eventCode != kEventClick) {
    return PanekitWindowExT::onEvent(view, args, frame);
  }
  // The host may close or let go of the tip from its sink: the task, its window and the sink stay
  // until the call returns.
  const std::shared_ptr<PanekitTipTask> keep = m_task.lock();
  if (IPanekitEvent* sink = m_sink) {
    sink->AddRef();
    sink->onTipClick(view);
    sink->Release();
  }
  // A handled click returns 0 without reaching the base window.
  return 0;
}
