/*
 * Implements view handles. Every call resolves the handle through ViewRegistry afresh, so a stale
 * handle finds nothing and the call returns its empty result. Changes reach the view's frame host
 * through changed(geometry): geometry is true when layout may be affected (attributes, size,
 * visibility) and false when only painting is (text, skin).
 */
#include "vpuifrm/VPDUIView.h"

#include <string>

#include "kernel/TextConversion.h"
#include "vpuifrm/FrameHost.h"
#include "vpuifrm/ViewRegistry.h"

namespace vp {
namespace dui {

namespace {

View* Find(unsigned handle) { return ViewRegistry::find(handle); }

VPDUIView HandleOf(const View* view) { return VPDUIView(view != nullptr ? view->handle() : 0); }

// Tells the view's frame host that the view changed, where true asks for a new layout. It always
// returns true so setters can end with it.
bool Changed(View* view, bool geometry) {
  view->frame()->changed(geometry);
  return true;
}

}  // namespace

bool VPDUIView::isValid() const { return Find(m_handle) != nullptr; }

unsigned VPDUIView::getViewID() const {
  const View* view = Find(m_handle);
  return view != nullptr ? view->id : 0;
}

const WCHAR* VPDUIView::getViewTag() const {
  const View* view = Find(m_handle);
  return view != nullptr ? view->tag.c_str() : nullptr;
}

int VPDUIView::getViewType() const {
  const View* view = Find(m_handle);
  return view != nullptr ? view->type() : 0;
}

const WCHAR* VPDUIView::getText() const {
  const View* view = Find(m_handle);
  return view != nullptr ? view->style.text.c_str() : nullptr;
}

bool VPDUIView::setText(const WCHAR* text) const {
  View* view = Find(m_handle);
  if (view == nullptr) return false;
  // A null text clears the view's text.
  view->style.text = text != nullptr ? text : u"";
  return Changed(view, false);
}

bool VPDUIView::setAttribute(const WCHAR* name, const WCHAR* value) const {
  View* view = Find(m_handle);
  if (view == nullptr || name == nullptr) return false;
  const std::string attribute = winport::Utf16ToUtf8(name);
  // The attribute name is passed on as UTF-8 and a null value is applied as empty text. Only an
  // attribute that was applied triggers a relayout.
  if (view->applyAttribute(attribute, value != nullptr ? value : u"") != AttributeResult::Applied) return false;
  return Changed(view, true);
}

bool VPDUIView::setAttribute(const WCHAR* name, long value) const {
  // The number is formatted as decimal text and goes through the text path, so 12 is applied as
  // "12".
  return setAttribute(name, winport::Utf8ToUtf16(std::to_string(value)).c_str());
}

bool VPDUIView::setAttribWidth(int width) const {
  View* view = Find(m_handle);
  if (view == nullptr || width < 0 || width > kLargestExtent) return false;
  // Widths outside 0..kLargestExtent are refused. An accepted width becomes a fixed extent that is
  // set and not counted from the far edge.
  view->style.width = Extent {true, false, width};
  return Changed(view, true);
}

bool VPDUIView::setAttribHeight(int height) const {
  View* view = Find(m_handle);
  if (view == nullptr || height < 0 || height > kLargestExtent) return false;
  view->style.height = Extent {true, false, height};
  return Changed(view, true);
}

int VPDUIView::getAttribHeight() const {
  const View* view = Find(m_handle);
  // The result is also -1 when the height is counted from the far edge, since the height then has
  // no fixed value.
  if (view == nullptr || !view->style.height.set || view->style.height.fromFar) return -1;
  return view->style.height.value;
}

bool VPDUIView::getViewRegion(int* x, int* y, int* width, int* height) const {
  View* view = Find(m_handle);
  // Layout is brought up to date first so the region reflects the current attributes.
  if (view != nullptr) view->frame()->ensureLayout();
  // The view is looked up again after layout rather than reusing the pointer, so a view that is
  // gone by then is reported as not laid out.
  view = Find(m_handle);
  const bool known = view != nullptr && view->laidOut;
  const RECT region = known ? view->region : RECT {-1, -1, -1, -1};
  if (x != nullptr) *x = known ? region.left : -1;
  if (y != nullptr) *y = known ? region.top : -1;
  if (width != nullptr) *width = known ? region.right - region.left : -1;
  if (height != nullptr) *height = known ? region.bottom - region.top : -1;
  return known;
}

bool VPDUIView::setVisible(bool visible) const {
  View* view = Find(m_handle);
  if (view == nullptr) return false;
  // If visibility does not change, the call returns true without asking for a relayout.
  if (view->style.visible == visible) return true;
  view->style.visible = visible;
  return Changed(view, true);
}

bool VPDUIView::isVisible() const {
  const View* view = Find(m_handle);
  return view != nullptr && view->style.visible;
}

bool VPDUIView::updateView(bool relayout) const {
  View* view = Find(m_handle);
  if (view == nullptr) return false;
  // A list with a comparator is sorted on each update, with compListItem as the less-than test.
  // Reordering the children forces a relayout even when relayout was false.
  if (view->kind() == ViewKind::List && view->compare != nullptr) {
    ListView::IVPCompListItem* compare = view->compare;
    view->sortChildren([compare](const View& a, const View& b) {
      return compare->compListItem(VPDUIView(a.handle()), VPDUIView(b.handle()), 0, 0);
    });
    relayout = true;
  }
  view->frame()->update(relayout);
  return true;
}

bool VPDUIView::setSkin(const WCHAR* skin) const {
  View* view = Find(m_handle);
  if (view == nullptr) return false;
  view->style.skin = skin != nullptr ? skin : u"";
  return Changed(view, false);
}

VPDUIView VPDUIView::rootView() const {
  const View* view = Find(m_handle);
  return HandleOf(view != nullptr ? view->frame()->root() : nullptr);
}

VPDUIView VPDUIView::findViewByTag(const WCHAR* tag) const {
  View* view = Find(m_handle);
  // A null or empty tag finds nothing, rather than matching views that have no tag.
  if (view == nullptr || tag == nullptr || tag[0] == 0) return VPDUIView();
  return HandleOf(view->findByTag(tag));
}

VPDUIView VPDUIView::findViewByID(unsigned id) const {
  View* view = Find(m_handle);
  return HandleOf(view != nullptr ? view->findById(id) : nullptr);
}

VPDUIView VPDUIView::findChildByIndex(int index) const {
  const View* view = Find(m_handle);
  if (view == nullptr || index < 0 || index >= static_cast<int>(view->children().size())) return VPDUIView();
  return HandleOf(view->children()[index].get());
}

VPDUIView VPDUIView::firstChildView() const { return findChildByIndex(0); }

VPDUIView VPDUIView::nextChildView(const VPDUIView& child) const {
  const View* view = Find(m_handle);
  const View* of = Find(child.m_handle);
  // The child must be a direct child of this view. After the last child the index is out of range,
  // so the result is invalid.
  if (view == nullptr || of == nullptr || of->parent() != view) return VPDUIView();
  return findChildByIndex(view->indexOf(of) + 1);
}

int VPDUIView::countChildren() const {
  const View* view = Find(m_handle);
  return view != nullptr ? static_cast<int>(view->children().size()) : 0;
}

DWORD_PTR VPDUIView::getExtraData() const {
  const View* view = Find(m_handle);
  return view != nullptr ? view->extraData : 0;
}

bool VPDUIView::setExtraData(DWORD_PTR data) const {
  View* view = Find(m_handle);
  if (view == nullptr) return false;
  view->extraData = data;
  return true;
}

ViewEx VPDUIView::toViewEx() const { return ViewEx(*this); }
ViewStub VPDUIView::toViewStub() const { return ViewStub(*this); }
ImageView VPDUIView::toImage() const { return ImageView(*this); }
TabHost VPDUIView::toTabHost() const { return TabHost(*this); }
MovieView VPDUIView::toMovie() const { return MovieView(*this); }
RealView VPDUIView::toReal() const { return RealView(*this); }
ListView VPDUIView::toList() const { return ListView(*this); }
MenuHost VPDUIView::toMenuHost() const { return MenuHost(*this); }

}  // namespace dui
}  // namespace vp

vp::dui::VPDUIView vpdui_view_handle(unsigned handle) {
  // An unknown handle becomes the invalid view 0, so the result is valid only for a live handle.
  return vp::dui::VPDUIView(vp::dui::ViewRegistry::find(handle) != nullptr ? handle : 0);
}
