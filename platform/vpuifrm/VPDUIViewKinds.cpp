// The calls of the view kinds.

#include "kernel/TextConversion.h"
#include "vpuifrm/FrameHost.h"
#include "vpuifrm/VPDUIView.h"
#include "vpuifrm/ViewRegistry.h"

namespace vp {
namespace dui {

namespace {

unsigned HandleIfKind(const VPDUIView& view, ViewKind kind) {
  const View* found = ViewRegistry::find(view.getHandle());
  return found != nullptr && found->kind() == kind ? view.getHandle() : 0;
}

// The view when it is of the kind (a handle of a kind may outlive its view).
View* FindOfKind(unsigned handle, ViewKind kind) {
  View* view = ViewRegistry::find(handle);
  return view != nullptr && view->kind() == kind ? view : nullptr;
}

// The item of the host with that id (a tab's number).
View* ItemWithId(View& host, unsigned number) {
  for (const std::unique_ptr<View>& item : host.children()) {
    if (item->id == number) return item.get();
  }
  return nullptr;
}

constexpr int kItemSelected = 1;  // getItem's `which`

// A list or menu item at the position, as high as its layout; its handle, 0 on failure.
unsigned AddItem(View& host, const WCHAR* layoutId, unsigned id, int position) {
  if (layoutId == nullptr || ItemWithId(host, id) != nullptr) return 0;
  FrameHost* frame = host.frame();
  int height = 0;
  std::unique_ptr<View> content = frame->buildLayout(layoutId, nullptr, &height);
  if (content == nullptr) return 0;
  auto item = std::make_unique<View>(ViewKind::ListItem, frame);
  item->id = id;
  item->style.height = Extent {true, false, height};
  item->add(std::move(content));
  View* added = host.add(std::move(item), position);
  frame->changed(true);
  return added->handle();
}

bool DeleteChildren(View* host) {
  if (host == nullptr) return false;
  std::vector<View*> items;
  for (const std::unique_ptr<View>& item : host->children()) items.push_back(item.get());
  for (View* item : items) host->frame()->removeView(item);
  return true;
}

}  // namespace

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
  std::unique_ptr<View> filling = stub->frame()->buildLayout(layoutId, nullptr, nullptr);
  if (filling == nullptr) return false;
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
  if (host == nullptr || layoutId == nullptr || ItemWithId(*host, number) != nullptr) return VPDUIView();
  FrameHost* frame = host->frame();
  int width = 0;
  std::unique_ptr<View> content = frame->buildLayout(layoutId, &width, nullptr);
  if (content == nullptr) return VPDUIView();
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
  View* item = host != nullptr ? ItemWithId(*host, number) : nullptr;
  if (item == nullptr) return false;
  host->frame()->removeView(item);
  return true;
}

bool TabHost::setCurSelTab(unsigned number) const {
  View* host = FindOfKind(m_handle, ViewKind::TabHost);
  View* item = host != nullptr ? ItemWithId(*host, number) : nullptr;
  if (item == nullptr) return false;
  host->frame()->selectTab(*host, *item);
  return true;
}

MovieView::MovieView(const VPDUIView& view) : VPDUIView(HandleIfKind(view, ViewKind::Movie)) {}

bool MovieView::play() const {
  View* movie = FindOfKind(m_handle, ViewKind::Movie);
  return movie != nullptr && movie->frame()->playMovie(*movie);
}

bool MovieView::stop() const {
  View* movie = FindOfKind(m_handle, ViewKind::Movie);
  return movie != nullptr && movie->frame()->stopMovie(*movie);
}

RealView::RealView(const VPDUIView& view) : VPDUIView(HandleIfKind(view, ViewKind::Real)) {}

ListView::ListView(const VPDUIView& view) : VPDUIView(HandleIfKind(view, ViewKind::List)) {}

VPDUIView ListView::addItem(const WCHAR* layoutId, unsigned id, int position) const {
  View* list = FindOfKind(m_handle, ViewKind::List);
  return VPDUIView(list != nullptr ? AddItem(*list, layoutId, id, position) : 0);
}

bool ListView::delItem(unsigned id) const {
  View* list = FindOfKind(m_handle, ViewKind::List);
  View* item = list != nullptr ? ItemWithId(*list, id) : nullptr;
  if (item == nullptr) return false;
  list->frame()->removeView(item);
  return true;
}

bool ListView::delChildren() const { return DeleteChildren(FindOfKind(m_handle, ViewKind::List)); }

VPDUIView ListView::getItem(int, int which, bool) const {
  const View* list = FindOfKind(m_handle, ViewKind::List);
  if (list == nullptr || which != kItemSelected) return VPDUIView();
  return vpdui_view_handle(list->selectedItem);
}

bool ListView::setCurSelItem(unsigned id, bool scrollIntoView) const {
  View* list = FindOfKind(m_handle, ViewKind::List);
  View* item = list != nullptr ? ItemWithId(*list, id) : nullptr;
  if (item == nullptr || item->style.onlyDraw) return false;
  const unsigned itemHandle = item->handle();
  list->frame()->selectItem(*list, *item);
  if (scrollIntoView) {
    if (View* still = FindOfKind(m_handle, ViewKind::List)) still->frame()->scrollIntoView(*still, itemHandle);
  }
  return true;
}

VPDUIView ListView::getTopView() const {
  View* list = FindOfKind(m_handle, ViewKind::List);
  if (list == nullptr) return VPDUIView();
  list->frame()->ensureLayout();
  list = FindOfKind(m_handle, ViewKind::List);
  return list != nullptr ? vpdui_view_handle(list->shownTopItem) : VPDUIView();
}

bool ListView::setTopView(const VPDUIView& item) const {
  View* list = FindOfKind(m_handle, ViewKind::List);
  const View* top = ViewRegistry::find(item.getHandle());
  if (list == nullptr || top == nullptr || top->parent() != list) return false;
  list->topItem = top->handle();
  list->frame()->changed(true);
  return true;
}

bool ListView::setCompare(IVPCompListItem* compare) const {
  View* list = FindOfKind(m_handle, ViewKind::List);
  if (list == nullptr) return false;
  list->compare = compare;
  return true;
}

MenuHost::MenuHost(const VPDUIView& view) : VPDUIView(HandleIfKind(view, ViewKind::MenuHost)) {}

VPDUIView MenuHost::addMenu(const WCHAR* layoutId, unsigned id, int position) const {
  View* host = FindOfKind(m_handle, ViewKind::MenuHost);
  return VPDUIView(host != nullptr ? AddItem(*host, layoutId, id, position) : 0);
}

bool MenuHost::delChildren() const { return DeleteChildren(FindOfKind(m_handle, ViewKind::MenuHost)); }

}  // namespace dui
}  // namespace vp
