#pragma once
// Views of skinned windows, as hosts reach them: a view is a handle (a registry id), so a copy
// outlives nothing and a view that is gone is simply invalid; every call on an invalid view does
// nothing and gives 0, false, null or an invalid view. The kinds (ViewStub, TabHost, ...) are the
// same handle with their own calls; converting a view of another kind gives an invalid one.
// Views live on the thread of their window.

#include "base/WinTypes.h"

namespace vp {
namespace dui {

// View types, as getViewType reports them.
constexpr int kViewTypeView = 600;
constexpr int kViewTypeTabItem = 601;
constexpr int kViewTypeText = 602;
constexpr int kViewTypeImage = 603;
constexpr int kViewTypeButton = 605;
constexpr int kViewTypeStub = 608;
constexpr int kViewTypeReal = 609;
constexpr int kViewTypeMovie = 610;
constexpr int kViewTypeTabHost = 611;

class ViewEx;
class ViewStub;
class ImageView;
class TabHost;
class MovieView;
class RealView;

class VPDUIView {
 public:
  VPDUIView() = default;
  explicit VPDUIView(unsigned handle) : m_handle(handle) {}

  bool operator==(const VPDUIView& other) const { return m_handle == other.m_handle; }
  bool operator!=(const VPDUIView& other) const { return m_handle != other.m_handle; }

  bool isValid() const;
  // The registry id; vpdui_view_handle gives the view back.
  unsigned getHandle() const { return m_handle; }
  unsigned getViewID() const;
  const WCHAR* getViewTag() const;  // "" when it has none, null for an invalid view
  int getViewType() const;          // a kViewType* value, 0 for an invalid view

  const WCHAR* getText() const;  // valid until the text changes; null for an invalid view
  bool setText(const WCHAR* text) const;
  // Sets an attribute as a layout does; false for a malformed value or an invalid view.
  bool setAttribute(const WCHAR* name, const WCHAR* value) const;
  bool setAttribute(const WCHAR* name, long value) const;
  bool setAttribWidth(int width) const;
  bool setAttribHeight(int height) const;
  // The fixed height the attributes give, -1 when none does.
  int getAttribHeight() const;
  // The region in the window's client coordinates from the last layout; false (and -1 in all four)
  // when the view has not been laid out.
  bool getViewRegion(int* x, int* y, int* width, int* height) const;
  bool setVisible(bool visible) const;
  bool isVisible() const;
  // Lays the window out anew (with `relayout`) and paints this view again.
  bool updateView(bool relayout = true) const;
  // The view's background image, by skin name.
  bool setSkin(const WCHAR* skin) const;

  VPDUIView rootView() const;
  // This view or the first below it, depth first.
  VPDUIView findViewByTag(const WCHAR* tag) const;
  VPDUIView findViewByID(unsigned id) const;
  VPDUIView findChildByIndex(int index) const;
  VPDUIView firstChildView() const;
  // The child after `child`, when `child` is one of this view's.
  VPDUIView nextChildView(const VPDUIView& child) const;
  int countChildren() const;
  DWORD_PTR getExtraData() const;
  bool setExtraData(DWORD_PTR data) const;

  ViewEx toViewEx() const;
  ViewStub toViewStub() const;
  ImageView toImage() const;
  TabHost toTabHost() const;
  MovieView toMovie() const;
  RealView toReal() const;

 protected:
  unsigned m_handle = 0;
};

// Any view, with its window.
class ViewEx : public VPDUIView {
 public:
  ViewEx() = default;
  explicit ViewEx(const VPDUIView& view);
  HWND getHWND() const;
};

// A view filled once with a layout.
class ViewStub : public VPDUIView {
 public:
  ViewStub() = default;
  explicit ViewStub(const VPDUIView& view);
  bool isInflate() const;
  // Fills the stub with the layout's views; false when it was filled before or the layout fails.
  bool inflateView(const WCHAR* layoutId) const;
};

class ImageView : public VPDUIView {
 public:
  ImageView() = default;
  explicit ImageView(const VPDUIView& view);
  // The image by skin name.
  bool setSrcDrawable(const WCHAR* skin) const;
  // "fit" (stretched over the view, the default) or "center" (its own size, centred).
  bool setScaleType(const WCHAR* scaleType) const;
  // Which image of a strip shows.
  bool setSubImageSrc(int index) const;
};

// A row of tabs: items (type 601) made from a layout, each with its number as its view id.
class TabHost : public VPDUIView {
 public:
  TabHost() = default;
  explicit TabHost(const VPDUIView& view);
  // A new tab at the end; an invalid view when the layout fails or the number is taken.
  VPDUIView appendTab(const WCHAR* layoutId, unsigned number) const;
  bool deleteTab(unsigned number) const;
  // Selects the tab and reports it (kind 5), also when it was selected already.
  bool setCurSelTab(unsigned number) const;
};

// A view that steps through the images of its strip.
class MovieView : public VPDUIView {
 public:
  MovieView() = default;
  explicit MovieView(const VPDUIView& view);
  bool play() const;
  bool stop() const;
};

// A view that keeps the child window of its "childId" on its region.
class RealView : public VPDUIView {
 public:
  RealView() = default;
  explicit RealView(const VPDUIView& view);
};

}  // namespace dui
}  // namespace vp

// The view a handle names; invalid once the view is gone.
vp::dui::VPDUIView vpdui_view_handle(unsigned handle);
