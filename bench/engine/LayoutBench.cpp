// Re-laying 200 items when their root resizes, beside the same rectangles set by hand:
// - anchored: 10 rows of 10 items, each row hung on the root's vertical centre and chained left to
//   right, its last item stretched to the root's right edge; and 5 columns of 20 items, the columns
//   side by side about the root's centre (a positioner takes its content's size, so only its
//   position can follow the root). Resizing the root moves every row and column.
// - by hand: a tree of plain items of the same shape, each given its rectangle with setGeometry.
// Both trees are resized to the same sizes and their rectangles compared first. Goal: anchors and
// positioners at most 3 times the hand-written loop.
//
//   engine_layout_bench [Google Benchmark flags]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "scene/KsAnchors.h"
#include "scene/KsColumnPositioner.h"
#include "scene/KsGraphicsItem.h"

namespace {

constexpr int kRows = 10;
constexpr int kRowItems = 10;
constexpr int kColumns = 5;
constexpr int kColumnItems = 20;
constexpr double kItemWidth = 60;
constexpr double kItemHeight = 20;
constexpr double kGap = 4;
constexpr double kEdge = 10;
constexpr double kRowPitch = 30;
constexpr double kColumnsBelowCentre = 160;
constexpr double kColumnItemWidth = 80;
constexpr double kColumnItemHeight = 8;
constexpr double kColumnSpacing = 2;
constexpr double kColumnPitch = 100;
constexpr double kFirstColumnFromCentre = -250;
constexpr double kGoal = 3.0;
const KsSizeF kSizes[] = {KsSizeF(800, 600), KsSizeF(1000, 700)};

using Line = KsAnchorLine;

// The rectangles both trees must end with for a root of the size.
class Layout {
 public:
  explicit Layout(const KsSizeF& root) : m_root(root) {}

  KsRectF rowItem(int row, int index) const {
    const double y = Half(m_root.height) + (row - kRows / 2) * kRowPitch - Half(kItemHeight);
    const double x = kEdge + index * (kItemWidth + kGap);
    const double width = index == kRowItems - 1 ? m_root.width - kEdge - x : kItemWidth;
    return KsRectF(x, y, width, kItemHeight);
  }
  KsRectF column(int index) const {
    const double height = kColumnItems * kColumnItemHeight + (kColumnItems - 1) * kColumnSpacing;
    const double x = Half(m_root.width) + kFirstColumnFromCentre + index * kColumnPitch;
    return KsRectF(x, Half(m_root.height) + kColumnsBelowCentre, kColumnItemWidth, height);
  }
  static KsRectF columnItem(int index) {
    return KsRectF(0, index * (kColumnItemHeight + kColumnSpacing), kColumnItemWidth, kColumnItemHeight);
  }

 private:
  // The anchors' half of a whole extent.
  static double Half(double extent) { return static_cast<int>(extent) % 2 == 0 ? extent / 2 : (extent + 1) / 2; }

  KsSizeF m_root;
};

// The 205 items below the root, rows first, then each column followed by its items.
struct Tree {
  KsGraphicsItem root;
  std::vector<KsGraphicsItem*> items;
};

void BuildAnchored(Tree* tree) {
  KsGraphicsItem* root = &tree->root;
  root->resize(kSizes[0].width, kSizes[0].height);
  for (int row = 0; row < kRows; ++row) {
    KsGraphicsItem* previous = nullptr;
    for (int index = 0; index < kRowItems; ++index) {
      auto* item = new KsGraphicsItem(root);
      item->resize(kItemWidth, kItemHeight);
      KsAnchors* anchors = item->anchors();
      if (previous == nullptr) {
        anchors->setLeftMargin(kEdge);
        anchors->setLeft(Line(root, Line::Left));
        anchors->setVerticalCenterOffset((row - kRows / 2) * kRowPitch);
        anchors->setVerticalCenter(Line(root, Line::VerticalCenter));
      } else {
        anchors->setLeftMargin(kGap);
        anchors->setLeft(Line(previous, Line::Right));
        anchors->setVerticalCenter(Line(previous, Line::VerticalCenter));
      }
      if (index == kRowItems - 1) {
        anchors->setRightMargin(kEdge);
        anchors->setRight(Line(root, Line::Right));
      }
      tree->items.push_back(item);
      previous = item;
    }
  }
  KsGraphicsItem* first = nullptr;
  for (int index = 0; index < kColumns; ++index) {
    auto* column = new KsColumnPositioner(root);
    column->setSpacing(kColumnSpacing);
    KsAnchors* anchors = column->anchors();
    anchors->setLeftMargin(kFirstColumnFromCentre + index * kColumnPitch);
    anchors->setLeft(Line(root, Line::HorizontalCenter));
    if (first == nullptr) {
      anchors->setTopMargin(kColumnsBelowCentre);
      anchors->setTop(Line(root, Line::VerticalCenter));
      first = column;
    } else {
      anchors->setTop(Line(first, Line::Top));
    }
    tree->items.push_back(column);
    for (int i = 0; i < kColumnItems; ++i) {
      auto* item = new KsGraphicsItem(column);
      item->resize(kColumnItemWidth, kColumnItemHeight);
      tree->items.push_back(item);
    }
  }
}

void BuildPlain(Tree* tree) {
  KsGraphicsItem* root = &tree->root;
  for (int i = 0; i < kRows * kRowItems; ++i) tree->items.push_back(new KsGraphicsItem(root));
  for (int index = 0; index < kColumns; ++index) {
    auto* column = new KsGraphicsItem(root);
    tree->items.push_back(column);
    for (int i = 0; i < kColumnItems; ++i) tree->items.push_back(new KsGraphicsItem(column));
  }
}

// The hand-written layout: every rectangle computed and set.
void LayOutByHand(Tree* tree, const KsSizeF& size) {
  tree->root.resize(size.width, size.height);
  const Layout layout(size);
  auto next = tree->items.begin();
  for (int row = 0; row < kRows; ++row) {
    for (int index = 0; index < kRowItems; ++index) (*next++)->setGeometry(layout.rowItem(row, index));
  }
  for (int index = 0; index < kColumns; ++index) {
    (*next++)->setGeometry(layout.column(index));
    for (int i = 0; i < kColumnItems; ++i) (*next++)->setGeometry(Layout::columnItem(i));
  }
}

bool SameRectangles(const Tree& anchored, const Tree& plain) {
  for (std::size_t i = 0; i < anchored.items.size(); ++i) {
    const KsRectF a = anchored.items[i]->geometry();
    const KsRectF b = plain.items[i]->geometry();
    if (a != b) {
      std::printf("item %zu: anchored %.1f, %.1f, %.1f x %.1f, by hand %.1f, %.1f, %.1f x %.1f\n", i, a.x, a.y, a.width,
                  a.height, b.x, b.y, b.width, b.height);
      return false;
    }
  }
  return anchored.items.size() == plain.items.size();
}

Tree* g_anchored = nullptr;
Tree* g_plain = nullptr;

void BM_ReLayoutThroughAnchorsAndPositioners(benchmark::State& state) {
  int round = 0;
  for (auto _ : state) {
    const KsSizeF& size = kSizes[++round % 2];
    g_anchored->root.resize(size.width, size.height);
  }
}

void BM_ReLayoutByHand(benchmark::State& state) {
  int round = 0;
  for (auto _ : state) LayOutByHand(g_plain, kSizes[++round % 2]);
}

BENCHMARK(BM_ReLayoutThroughAnchorsAndPositioners)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_ReLayoutByHand)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
  Tree anchored;
  Tree plain;
  BuildAnchored(&anchored);
  BuildPlain(&plain);
  for (const KsSizeF& size : {kSizes[1], kSizes[0], kSizes[1]}) {
    anchored.root.resize(size.width, size.height);
    LayOutByHand(&plain, size);
    if (!SameRectangles(anchored, plain)) return 1;
  }
  g_anchored = &anchored;
  g_plain = &plain;

  benchmark::Initialize(&argc, argv);
  ks_bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const std::string what = "re-laying " + std::to_string(anchored.items.size()) + " items (anchors / by hand)";
  reporter.printRatio(what.c_str(), "BM_ReLayoutThroughAnchorsAndPositioners", "BM_ReLayoutByHand", kGoal);
  return 0;
}
