// The scene's look-ups and a window's mouse moves, each beside its baseline:
// - 10,000 point look-ups in a generated tree of 1,000 items through the scene index (no items-at
//   cache), beside a walk that tests every item and sorts the hits by stacking order; the results
//   are compared first. Goal: the index at least 10 times faster.
// - WM_MOUSEMOVE posted and drained into an engine window showing 10 hover items, beside a bare
//   window whose procedure is DefWindowProcW. Goal: at least half the bare window's rate.
//
//   engine_scene_bench [Google Benchmark flags]

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "paint/KsGdiplus.h"
#include "paint/KsPainter.h"
#include "scene/KsDefaultItemEventHandler.h"
#include "scene/KsDefaultSceneEventHandler.h"
#include "scene/KsDefaultViewEventHandler.h"
#include "scene/KsGraphicsItem.h"
#include "scene/KsGraphicsScene.h"
#include "scene/KsGraphicsView.h"
#include "user/User.h"
#include "window/KsWindow.h"

namespace {

using Items = std::vector<KsGraphicsItem*>;

constexpr int kTreeItems = 1000;
constexpr int kLookUps = 10000;
constexpr int kSceneWidth = 1600;
constexpr int kSceneHeight = 1200;
constexpr int kMovesPerRound = 1000;
constexpr double kLookUpGoal = 10.0;
constexpr double kMouseMoveGoal = 0.5;

// A tree shaped like windows of widgets: top-level panels, containers inside them, leaves inside
// those, some items sticking out, a few hidden or clipping, z values from -1 to 2.
class GeneratedTree {
 public:
  GeneratedTree() : m_random(1000) {
    m_scene.setOwnsItems(true);
    while (m_count < kTreeItems) {
      auto* panel = make(nullptr, KsRectF(number(0, kSceneWidth - 300), number(0, kSceneHeight - 200), number(150, 400),
                                          number(100, 300)));
      fill(panel, 0);
    }
    m_all = m_scene.items(KsGraphicsSceneIndex::Ascending);
    for (int i = 0; i < kLookUps; ++i) m_points.emplace_back(number(0, kSceneWidth), number(0, kSceneHeight));
  }

  KsGraphicsScene& scene() { return m_scene; }
  const Items& all() const { return m_all; }
  const std::vector<KsPointF>& points() const { return m_points; }

 private:
  int number(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

  KsGraphicsItem* make(KsGraphicsItem* parent, const KsRectF& geometry) {
    auto* item = new KsGraphicsItem(parent, parent == nullptr ? &m_scene : nullptr);
    item->setGeometry(geometry);
    item->setZValue(number(0, 9) == 0 ? number(-1, 2) : 0);
    if (number(0, 40) == 0) item->hide();
    if (number(0, 10) == 0) item->setFlag(KsGraphicsItem::ClipsChildrenToShape);
    ++m_count;
    return item;
  }

  void fill(KsGraphicsItem* parent, int depth) {
    const int children = depth >= 4 ? 0 : number(2, 6);
    for (int i = 0; i < children && m_count < kTreeItems; ++i) {
      const double width = std::max(1.0, parent->width() * number(15, 60) / 100.0);
      const double height = std::max(1.0, parent->height() * number(15, 60) / 100.0);
      // Mostly inside the parent; one in ten sticks out.
      const double slackX = std::max(0.0, parent->width() - width);
      const double slackY = std::max(0.0, parent->height() - height);
      double x = number(0, static_cast<int>(slackX));
      double y = number(0, static_cast<int>(slackY));
      if (number(0, 9) == 0) x += parent->width() / 2;
      auto* child = make(parent, KsRectF(x, y, width, height));
      fill(child, depth + 1);
    }
  }

  std::mt19937 m_random;
  KsGraphicsScene m_scene;
  int m_count = 0;
  Items m_all;
  std::vector<KsPointF> m_points;
};

// Every item tested on its own: visible up to its root, holding the point, and not cut off by a
// clipping ancestor that misses it; the hits sorted topmost first.
Items NaiveLookUp(const Items& all, const KsPointF& point) {
  const auto holds = [&point](const KsGraphicsItem* item) {
    const KsRectF area = item->sceneBoundingRect();
    return !area.isNull() && point.x >= area.x && point.x <= area.right() && point.y >= area.y &&
           point.y <= area.bottom();
  };
  Items hits;
  for (KsGraphicsItem* item : all) {
    if (!item->isVisibleTo(nullptr) || !holds(item)) continue;
    bool clipped = false;
    for (const KsGraphicsItem* up = item->parentItem(); up != nullptr && !clipped; up = up->parentItem()) {
      clipped = up->hasFlag(KsGraphicsItem::ClipsChildrenToShape) && !holds(up);
    }
    if (!clipped) hits.push_back(item);
  }
  std::sort(hits.begin(), hits.end(),
            [](const KsGraphicsItem* a, const KsGraphicsItem* b) { return KsGraphicsItem::stacksBelow(b, a); });
  return hits;
}

Items IndexLookUp(KsGraphicsScene& scene, const KsPointF& point) {
  return scene.index()->items(point, KsGraphicsSceneIndex::IntersectsItemShape, KsGraphicsSceneIndex::Descending);
}

GeneratedTree* g_tree = nullptr;

void BM_PointLookUpsThroughTheIndex(benchmark::State& state) {
  for (auto _ : state) {
    std::size_t hits = 0;
    for (const KsPointF& point : g_tree->points()) hits += IndexLookUp(g_tree->scene(), point).size();
    benchmark::DoNotOptimize(hits);
  }
}

void BM_PointLookUpsItemByItem(benchmark::State& state) {
  for (auto _ : state) {
    std::size_t hits = 0;
    for (const KsPointF& point : g_tree->points()) hits += NaiveLookUp(g_tree->all(), point).size();
    benchmark::DoNotOptimize(hits);
  }
}

// Fills its rectangle, so that hovering it repaints something.
class Tile : public KsGraphicsItem {
 public:
  Tile(KsGraphicsScene* scene, int index) : KsGraphicsItem(nullptr, scene), m_colour(20 * index, 120, 200) {}
  void paint(KsPainter* painter) override { painter->fillRect(boundingRect(), m_colour); }

 private:
  KsColor m_colour;
};

constexpr int kWindowWidth = 400;
constexpr int kWindowHeight = 120;

void Drain() {
  MSG message {};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

// Moves across the window from left to right and back, a pixel or two at a time.
void PostMoves(HWND window) {
  for (int i = 0; i < kMovesPerRound; ++i) {
    const int sweep = i % (2 * (kWindowWidth - 20));
    const int x = 10 + (sweep < kWindowWidth - 20 ? sweep : 2 * (kWindowWidth - 20) - sweep);
    PostMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(40 + i % 7)));
  }
  Drain();
}

void BM_MouseMovesIntoAnEngineWindow(benchmark::State& state) {
  KsGraphicsScene scene;
  scene.setOwnsItems(true);
  scene.setEventHandler(new KsDefaultSceneEventHandler());
  for (int i = 0; i < 10; ++i) {
    auto* tile = new Tile(&scene, i);
    tile->setGeometry(i * 40 + 2, 10, 36, 100);
    tile->setFlag(KsGraphicsItem::AcceptsHover);
    tile->setAcceptedMouseButton(1, true);
    tile->setEventHandler(new KsDefaultItemEventHandler());
  }
  KsGraphicsView view(&scene);
  view.setEventHandler(new KsDefaultViewEventHandler());
  view.show(SW_SHOWNOACTIVATE, KsRect(100, 100, kWindowWidth, kWindowHeight));
  Drain();
  for (auto _ : state) PostMoves(view.window()->winId());
  state.SetItemsProcessed(state.iterations() * kMovesPerRound);
}

void BM_MouseMovesIntoABareWindow(benchmark::State& state) {
  WNDCLASSEXW windowClass {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &DefWindowProcW;
  windowClass.lpszClassName = u"SceneBenchBareWindow";
  RegisterClassExW(&windowClass);
  const HWND window = CreateWindowExW(0, u"SceneBenchBareWindow", nullptr, WS_POPUP, 100, 300, kWindowWidth,
                                      kWindowHeight, nullptr, nullptr, nullptr, nullptr);
  ShowWindow(window, SW_SHOWNOACTIVATE);
  Drain();
  for (auto _ : state) PostMoves(window);
  state.SetItemsProcessed(state.iterations() * kMovesPerRound);
  DestroyWindow(window);
  Drain();
}

BENCHMARK(BM_PointLookUpsThroughTheIndex)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_PointLookUpsItemByItem)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_MouseMovesIntoAnEngineWindow)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_MouseMovesIntoABareWindow)->Unit(benchmark::kMillisecond)->MinTime(0.5);

// Both look-ups must give the same items in the same order before their speed means anything.
bool LookUpsAgree() {
  for (const KsPointF& point : g_tree->points()) {
    if (IndexLookUp(g_tree->scene(), point) != NaiveLookUp(g_tree->all(), point)) {
      std::printf("the index and the item-by-item walk differ at %.0f, %.0f\n", point.x, point.y);
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!startGdiplus()) return 1;
  GeneratedTree tree;
  g_tree = &tree;
  if (!LookUpsAgree()) return 1;

  benchmark::Initialize(&argc, argv);
  ks_bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const double index = reporter.time("BM_PointLookUpsThroughTheIndex");
  const double naive = reporter.time("BM_PointLookUpsItemByItem");
  if (index > 0 && naive > 0) {
    const double speedUp = naive / index;
    const std::string verdict =
        ks_bench::CheckGoal("look-ups, item by item / index", speedUp, ks_bench::Bound::AtLeast, kLookUpGoal);
    std::printf("%d look-ups in %d items: index %.1f ms, item by item %.1f ms (CPU)   %.1fx (%s)\n", kLookUps,
                kTreeItems, index * 1e3, naive * 1e3, speedUp, verdict.c_str());
  }
  const double engine = reporter.time("BM_MouseMovesIntoAnEngineWindow");
  const double bare = reporter.time("BM_MouseMovesIntoABareWindow");
  if (engine > 0 && bare > 0) {
    const double rate = bare / engine;
    const std::string verdict =
        ks_bench::CheckGoal("mouse moves, engine rate / bare rate", rate, ks_bench::Bound::AtLeast, kMouseMoveGoal);
    std::printf("%d mouse moves: engine window %.2f ms, bare window %.2f ms (CPU)   %.2fx the bare rate (%s)\n",
                kMovesPerRound, engine * 1e3, bare * 1e3, rate, verdict.c_str());
  }
  stopGdiplus();
  return 0;
}
