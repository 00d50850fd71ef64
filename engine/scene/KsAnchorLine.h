#pragma once
// One edge or centre line of an item, as the target of an anchor: the item (not owned) and which
// of its lines. The kinds are bit values; a set of them names the edges an item has anchored.

class KsGraphicsItem;

struct KsAnchorLine {
  enum Kind {
    Invalid = 0,
    Left = 1,
    Right = 2,
    Top = 4,
    Bottom = 8,
    HorizontalCenter = 16,
    VerticalCenter = 32,
    Baseline = 64,
  };
  static constexpr int kHorizontalKinds = Left | Right | HorizontalCenter;
  static constexpr int kVerticalKinds = Top | Bottom | VerticalCenter | Baseline;

  KsGraphicsItem* item { nullptr };
  int kind { Invalid };

  KsAnchorLine() = default;
  KsAnchorLine(KsGraphicsItem* target, int lineKind) : item(target), kind(lineKind) {}

  bool isHorizontal() const { return (kind & kHorizontalKinds) != 0; }
  bool isVertical() const { return (kind & kVerticalKinds) != 0; }
  bool operator==(const KsAnchorLine& other) const { return item == other.item && kind == other.kind; }
  bool operator!=(const KsAnchorLine& other) const { return !(*this == other); }
};
