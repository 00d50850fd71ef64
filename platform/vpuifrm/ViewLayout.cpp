#include "vpuifrm/ViewLayout.h"

#include <algorithm>

namespace vp {
namespace dui {

namespace {

int Resolve(const Extent& extent, int parentExtent, int otherwise) {
  if (!extent.set) return otherwise;
  return std::max(0, extent.fromFar ? parentExtent - extent.value : extent.value);
}

// x or y of a placed view: n from the near edge, or "-n" from the far one.
int ResolveOffset(const Extent& extent, int parentExtent, int length) {
  if (!extent.set) return 0;
  return extent.fromFar ? parentExtent - extent.value - length : extent.value;
}

void Place(View& view, int left, int top, int width, int height, std::vector<unsigned>* changed) {
  const RECT region {left, top, left + width, top + height};
  const RECT& old = view.region;
  if (view.laidOut && (old.left != region.left || old.top != region.top || old.right != region.right ||
                       old.bottom != region.bottom)) {
    changed->push_back(view.handle());
  }
  view.region = region;
  view.laidOut = true;
}

Flow FlowOf(const View& view) { return view.kind() == ViewKind::TabHost ? Flow::Row : view.style.flow; }

void LayOutChildren(View& view, std::vector<unsigned>* changed);

void PlaceFree(View& child, const RECT& area, std::vector<unsigned>* changed) {
  const int parentWidth = area.right - area.left;
  const int parentHeight = area.bottom - area.top;
  if (child.layoutRoot) {
    Place(child, area.left, area.top, parentWidth, parentHeight, changed);
    return;
  }
  const ViewStyle& style = child.style;
  const int width = Resolve(style.width, parentWidth, parentWidth);
  const int height = Resolve(style.height, parentHeight, parentHeight);
  const int x = style.positioned ? ResolveOffset(style.x, parentWidth, width) : 0;
  const int y = style.positioned ? ResolveOffset(style.y, parentHeight, height) : 0;
  Place(child, area.left + x, area.top + y, width, height, changed);
}

void PlaceFlow(View& view, Flow flow, std::vector<unsigned>* changed) {
  const RECT& area = view.region;
  const bool row = flow == Flow::Row;
  const int along = row ? area.right - area.left : area.bottom - area.top;
  const int across = row ? area.bottom - area.top : area.right - area.left;
  auto length = [row](const View& child) -> const Extent& { return row ? child.style.width : child.style.height; };
  auto breadth = [row](const View& child) -> const Extent& { return row ? child.style.height : child.style.width; };
  auto inFlow = [](const View& child) { return !child.style.positioned && !child.layoutRoot; };

  int fixed = 0;
  int fills = 0;
  for (const std::unique_ptr<View>& child : view.children()) {
    if (!inFlow(*child) || !child->style.visible) continue;
    if (length(*child).set) {
      fixed += Resolve(length(*child), along, 0);
    } else if (child->style.fill) {
      ++fills;
    }
  }
  const int rest = std::max(0, along - fixed);
  int fillsLeft = fills;
  int restLeft = rest;
  int position = 0;
  for (const std::unique_ptr<View>& child : view.children()) {
    if (!inFlow(*child)) {
      PlaceFree(*child, area, changed);
      continue;
    }
    int childLength = 0;
    if (child->style.visible) {
      if (length(*child).set) {
        childLength = Resolve(length(*child), along, 0);
      } else if (child->style.fill) {
        childLength = fillsLeft == 1 ? restLeft : rest / fills;
        restLeft -= childLength;
        --fillsLeft;
      }
    }
    const int childBreadth = Resolve(breadth(*child), across, across);
    const int offset = (across - childBreadth) / 2;
    if (row) {
      Place(*child, area.left + position, area.top + offset, childLength, childBreadth, changed);
    } else {
      Place(*child, area.left + offset, area.top + position, childBreadth, childLength, changed);
    }
    position += childLength;
  }
}

void LayOutChildren(View& view, std::vector<unsigned>* changed) {
  const Flow flow = FlowOf(view);
  if (flow == Flow::None) {
    for (const std::unique_ptr<View>& child : view.children()) PlaceFree(*child, view.region, changed);
  } else {
    PlaceFlow(view, flow, changed);
  }
  for (const std::unique_ptr<View>& child : view.children()) LayOutChildren(*child, changed);
}

}  // namespace

void LayOutViews(View& root, int width, int height, std::vector<unsigned>* changed) {
  Place(root, 0, 0, std::max(0, width), std::max(0, height), changed);
  LayOutChildren(root, changed);
}

}  // namespace dui
}  // namespace vp
