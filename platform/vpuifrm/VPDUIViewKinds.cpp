// The calls of the view kinds.

#include "kernel/TextConversion.h"
#include "vpuifrm/FrameHost.h"
#include "vpuifrm/VPDUIView.h"
#include "vpuifrm/ViewRegistry.h"

namespace vp {
namespace dui {

namespace {

// The converting constructors keep the handle only when the view exists and is of the kind;
// otherwise they give the invalid handle 0.
unsigned HandleIfKind(const VPDUIView& view, ViewKind kind) {
  const View* found = ViewRegistry::find(view.getHandle());
  return found != nullptr && found->kind() == kind ? view.getHandle() : 0;
}

// The view when it is of the kind (a handle of a kind may outlive its view).
View* FindOfKind(unsigned handle, ViewKind kind) {
  View* view = ViewRegistry::find(handle);
  return view != nullptr && view->kind() == kind ? view : nullptr;
}

View* TabOf(View& host, unsigned number) {
  // Tabs are found by their view id, which holds the tab number; the first match among the host's
  // direct children wins.
  for (const std::unique_ptr<View>& item : host.children()) {
    if (item->id == number) return item.get();
  }
  return nullptr;
}

}  // namespace

// Any live view converts to a ViewEx, whatever its kind.
ViewEx::ViewEx(const VPDUIView& view) : VPDUIView(view.isValid() ? view.getHandle() : 0) {}

HWND ViewEx::getHWND() const {
  const View* view = ViewRegistry::find(m_handle);
  return view != nullptr ? view->frame()->window() : nullptr;
}

ViewStub::ViewStub(const VPDUIView& view) : VPDUIView(HandleIfKind(view, ViewKind::Stub)) {}

bool ViewStub::isInflate() const {
  const View* stub = FindOfKind(m_handle, ViewKind::Stub);
  return stub != nullptr && stub->inflated;
}

bool ViewStub::inflateView(const WCHAR* layoutId) const {
  View* stub = FindOfKind(m_handle, ViewKind::Stub);
  if (stub == nullptr || stub->inflated || layoutId == nullptr) return false;
  // A stub is filled once. inflated is set only after the layout builds, so a failed layout can be
  // tried again.
  std::unique_ptr<View> filling = stub->frame()->buildLayout(layoutId, nullptr, nullptr);
  if (filling == nullptr) return false;
  // The layout's root becomes a child of the stub, and the frame is then told that layout changed.
  stub->add(std::move(filling));
  stub->inflated = true;
  stub->frame()->changed(true);
  return true;
}

ImageView::ImageView(const VPDUIView& view) : VPDUIView(HandleIfKind(view, ViewKind::Image)) {}

bool ImageView::setSrcDrawable(const WCHAR* skin) const {
  View* image = FindOfKind(m_handle, ViewKind::Image);
  if (image == nullptr) return false;
  image->style.source = skin != nullptr ? skin : u"";
  image->frame()->changed(false);
  return true;
}

bool ImageView::setScaleType(const WCHAR* scaleType) const {
  View* image = FindOfKind(m_handle, ViewKind::Image);
  if (image == nullptr || scaleType == nullptr) return false;
  if (image->applyAttribute("scaleType", scaleType) != AttributeResult::Applied) return false;
  image->frame()->changed(false);
  return true;
}

bool ImageView::setSubImageSrc(int index) const {
  View* image = FindOfKind(m_handle, ViewKind::Image);
  if (image == nullptr || index < 0) return false;
  image->style.subImage = index;
  image->frame()->changed(false);
  return true;
}

TabHost::TabHost(const VPDUIView& view) : VPDUIView(HandleIfKind(view, ViewKind::TabHost)) {}

VPDUIView TabHost::appendTab(const WCHAR* layoutId, unsigned number) const {
  View* host = FindOfKind(m_handle, ViewKind::TabHost);
  // A number already used by a child of the host is refused.
  if (host == nullptr || layoutId == nullptr || TabOf(*host, number) != nullptr) return VPDUIView();
  FrameHost* frame = host->frame();
  int width = 0;
  // buildLayout reports the layout's width, which becomes the tab item's fixed width.
  std::unique_ptr<View> content = frame->buildLayout(layoutId, &width, nullptr);
  if (content == nullptr) return VPDUIView();
  // Each tab is a TabItem view that wraps the built layout and has the tab number as its id.
  auto item = std::make_unique<View>(ViewKind::TabItem, frame);
  item->id = number;
  item->style.width = Extent {true, false, width};
  item->add(std::move(content));
  View* added = host->add(std::move(item));
  frame->changed(true);
  return VPDUIView(added->handle());
}

bool TabHost::deleteTab(unsigned number) const {
  View* host = FindOfKind(m_handle, ViewKind::TabHost);
  View* item = host != nullptr ? TabOf(*host, number) : nullptr;
  if (item == nullptr) return false;
  // Removal is left to the frame host rather than done on the host's children here.
  host->frame()->removeView(item);
  return true;
}

bool TabHost::setCurSelTab(unsigned number) const {
  View* host = FindOfKind(m_handle, ViewKind::TabHost);
  View* item = host != nullptr ? TabOf(*host, number) : nullptr;
  if (item == nullptr) return false;
  // Selection is left to the frame host, also when the tab is already selected.
  host->frame()->selectTab(*host, *item);
  return true;
}

MovieView::MovieView(const VPDUIView& view) : VPDUIView(HandleIfKind(view, ViewKind::Movie)) {}

bool MovieView::play() const {
  View* movie = FindOfKind(m_handle, ViewKind::Movie);
  // Playing and stopping are done by the frame host, and its result is returned as it is.
  return movie != nullptr && movie->frame()->playMovie(*movie);
}

bool MovieView::stop() const {
  View* movie = FindOfKind(m_handle, ViewKind::Movie);
  return movie != nullptr && movie->frame()->stopMovie(*movie);
}

RealView::RealView(const VPDUIView& view) : VPDUIView(HandleIfKind(view, ViewKind::Real)) {}

}  // namespace dui
}  // namespace vp
