#include "vpuifrm/ViewLayout.h"

#include <algorithm>

namespace vp {
namespace dui {

namespace {

// Regions stay within this far from the client area's origin: geometry numbers are small (at most
// kLargestExtent), but a list or a row may hold any number of them, and stubs nest layouts. Sums
// are taken in 64 bits and brought back within it, so that no region's edges or extent overflow.
constexpr long long kFarthestEdge = 1LL << 24;

using Coordinate = long long;

LONG Edge(Coordinate value) { return static_cast<LONG>(std::clamp(value, -kFarthestEdge, kFarthestEdge)); }

int Resolve(const Extent& extent, int parentExtent, int otherwise) {
  if (!extent.set) return otherwise;
  return std::max(0, extent.fromFar ? parentExtent - extent.value : extent.value);
}

// x or y of a placed view: n from the near edge, or "-n" from the far one.
int ResolveOffset(const Extent& extent, int parentExtent, int length) {
  if (!extent.set) return 0;
  return extent.fromFar ? parentExtent - extent.value - length : extent.value;
}

void Place(View& view, Coordinate left, Coordinate top, Coordinate width, Coordinate height,
           std::vector<unsigned>* changed) {
  const RECT region {Edge(left), Edge(top), Edge(left + width), Edge(top + height)};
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
  Place(child, Coordinate {area.left} + x, Coordinate {area.top} + y, width, height, changed);
}

void PlaceFlow(View& view, Flow flow, std::vector<unsigned>* changed) {
  const RECT& area = view.region;
  const bool row = flow == Flow::Row;
  const int along = row ? area.right - area.left : area.bottom - area.top;
  const int across = row ? area.bottom - area.top : area.right - area.left;
  auto length = [row](const View& child) -> const Extent& { return row ? child.style.width : child.style.height; };
  auto breadth = [row](const View& child) -> const Extent& { return row ? child.style.height : child.style.width; };
  auto inFlow = [](const View& child) { return !child.style.positioned && !child.layoutRoot; };

  Coordinate fixed = 0;
  int fills = 0;
  for (const std::unique_ptr<View>& child : view.children()) {
    if (!inFlow(*child) || !child->style.visible) continue;
    if (length(*child).set) {
      fixed += Resolve(length(*child), along, 0);
    } else if (child->style.fill) {
      ++fills;
    }
  }
  const int rest = static_cast<int>(std::max<Coordinate>(0, along - fixed));
  int fillsLeft = fills;
  int restLeft = rest;
  Coordinate position = 0;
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
      Place(*child, area.left + position, Coordinate {area.top} + offset, childLength, childBreadth, changed);
    } else {
      Place(*child, Coordinate {area.left} + offset, area.top + position, childBreadth, childLength, changed);
    }
    position += childLength;
  }
}

int ItemHeight(const View& item) { return item.style.visible ? Resolve(item.style.height, 0, 0) : 0; }

// The index of the list's top item: the one asked for, but never so far down that the items from
// it leave part of the list empty.
std::size_t TopIndex(const View& list) {
  const auto& items = list.children();
  std::size_t asked = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i]->handle() == list.topItem) asked = i;
  }
  const int height = list.region.bottom - list.region.top;
  Coordinate below = 0;
  std::size_t lowest = items.size();
  while (lowest > 0 && below < height) below += ItemHeight(*items[--lowest]);
  if (below < height) lowest = 0;
  return std::min(asked, lowest);
}

// Items one below the other from the top item up, as wide as the list unless they have a width.
void PlaceList(View& list, std::vector<unsigned>* changed) {
  const RECT& area = list.region;
  const auto& items = list.children();
  const std::size_t top = TopIndex(list);
  list.shownTopItem = top < items.size() ? items[top]->handle() : 0;
  Coordinate y = area.top;
  for (std::size_t i = 0; i < top; ++i) y -= ItemHeight(*items[i]);
  const int width = area.right - area.left;
  for (const std::unique_ptr<View>& item : items) {
    const int height = ItemHeight(*item);
    Place(*item, area.left, y, Resolve(item->style.width, width, width), height, changed);
    y += height;
  }
}

// Items in a column "itemWidth" wide, each centred in it.
void PlaceMenu(View& host, std::vector<unsigned>* changed) {
  const RECT& area = host.region;
  const int column = host.style.itemWidth >= 0 ? host.style.itemWidth : area.right - area.left;
  Coordinate y = area.top;
  for (const std::unique_ptr<View>& item : host.children()) {
    const int width = Resolve(item->style.width, column, column);
    const int height = ItemHeight(*item);
    Place(*item, Coordinate {area.left} + std::max(0, (column - width) / 2), y, width, height, changed);
    y += height;
  }
}

void LayOutChildren(View& view, std::vector<unsigned>* changed) {
  const Flow flow = FlowOf(view);
  if (view.kind() == ViewKind::List) {
    PlaceList(view, changed);
  } else if (view.kind() == ViewKind::MenuHost) {
    PlaceMenu(view, changed);
  } else if (flow == Flow::None) {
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
