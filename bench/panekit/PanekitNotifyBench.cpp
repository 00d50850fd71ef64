// Notifications through panekit's exports beside the plain windows they are built from, offscreen,
// each pair in the same run; the ratios are printed at the end (goal <= 2 for each):
// - 100 corner tips made, shown and closed through the tips exports, beside 100 PanekitWnd windows
//   made from the same layouts ("wtl_tips_corner_frame" with "tooltip_default_body"), shown and
//   destroyed. The two take turns in blocks of 100 (which goes first alternates), and the ratio is
//   the median over the blocks of a block's tips against its windows: a load that comes and goes
//   on a shared machine, or the process warming up, then touches both sides of a block alike;
// - 100 pops (type 2 into one local page) until all are placed, beside 100 PanekitWebWnd windows
//   until all have loaded that page. Closing them is not timed.
//
//   panekit_notify_bench [Google Benchmark flags, for the pops]

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>

#include "PanekitPop.h"
#include "PanekitTips.h"
#include "PanekitWebWnd.h"
#include "BenchGoal.h"
#include "PanekitWnd.h"
#include "RatioReporter.h"
#include "com/ComRefCount.h"
#include "kernel/TextConversion.h"
#include "user/GuiApplication.h"
#include "user/User.h"
#include "vpuifrm/VPDUIManager.h"
#include "webbrowser/IVPWebBrowser.h"
#include "webbrowser/IVPWebBrowserExternal.h"

namespace {

constexpr int kCount = 100;
constexpr double kGoal = 2.0;
// Blocks of kCount corner tips and of kCount plain windows, after one of each that warms up.
constexpr int kTipBlocks = 51;

unsigned g_manager = 0;
std::filesystem::path g_folder;
std::u16string g_pageUrl;
std::u16string g_tipConfig;

// The window messages, and the Qt events the browsers load their pages by.
void Pump() {
  MSG message {};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Pumps until `done` holds, at most 60 s; false on time-out.
template <class Done>
bool PumpUntil(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The page's onload calls window.external; this records which windows' pages have loaded.
class LoadCounter final : public IVPWebBrowserExternal {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid != IID_IUnknown && iid != IID_IVPWebBrowserExternal) return E_NOINTERFACE;
    *object = static_cast<IVPWebBrowserExternal*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return m_count.increment(); }
  ULONG Release() override { return m_count.decrement(); }
  HRESULT GetWebExternalId(std::u16string*, DISPID* id) override {
    *id = 1;
    return S_OK;
  }
  HRESULT InvokeWebExternal(IVPWebBrowser* browser, int, DISPID, std::vector<std::u16string>*,
                            vp::IVPStringArgW*) override {
    HWND host = nullptr;
    if (browser != nullptr) browser->GetBrowserHostWnd(&host);
    windows.insert(GetParent(host));
    return S_OK;
  }

  std::set<HWND> windows;

 private:
  winport::ComRefCount m_count;
};

// Processor time of this thread, in seconds: the machine may be shared, which stretches real time.
double ThreadSeconds() {
  timespec now {};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double Median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// kCount corner tips made, shown over `root` and closed through the exports; false when one did not show.
bool CornerTipsThroughTheExports(const vp::dui::VPDUIView& root) {
  bool shown = true;
  for (int tip = 0; tip < kCount; ++tip) {
    const unsigned id = PanekitTips::panekit_tips_new(TipCorner, g_tipConfig.c_str(), nullptr);
    if (PanekitTips::panekit_tips_show(id, root) != 0) shown = false;
    Pump();
    PanekitTips::panekit_tips_close(id);
  }
  return shown;
}

// kCount plain windows from the tips' layouts, shown and destroyed.
void PlainWindowsFromTheSameLayouts() {
  for (int tip = 0; tip < kCount; ++tip) {
    PanekitWnd window;
    window.initWindow(g_manager, nullptr, nullptr);
    window.createWindow(u"wtl_tips_corner_frame", nullptr, _VP_RECT {100, 140, 276, 181}, WS_POPUP, WS_EX_LAYERED);
    window.findViewByTag(u"wtlTooltipsBodyHost").toViewStub().inflateView(u"tooltip_default_body");
    window.rootView().updateView();
    ShowWindow(window.getHWND(), SW_SHOWNOACTIVATE);
    Pump();
    window.destroyWindow();
  }
}

// The corner tips beside the plain windows, block by block; prints the medians and the ratio, and
// checks the goal. False when a tip did not show.
bool MeasureCornerTips() {
  PanekitWnd host;
  host.initWindow(g_manager, nullptr, nullptr);
  host.createWindow(u"wtl_window", nullptr, _VP_RECT {100, 100, 700, 500}, WS_POPUP | WS_VISIBLE);
  const vp::dui::VPDUIView root = host.rootView();
  bool shown = CornerTipsThroughTheExports(root);
  PlainWindowsFromTheSameLayouts();
  std::vector<double> tips, windows, ratios;
  for (int block = 0; block < kTipBlocks && shown; ++block) {
    double tipSeconds = 0, windowSeconds = 0;
    for (int side = 0; side < 2; ++side) {
      const bool tipsNow = (side == 0) == (block % 2 == 0);
      const double start = ThreadSeconds();
      if (tipsNow) {
        shown = CornerTipsThroughTheExports(root) && shown;
        tipSeconds = ThreadSeconds() - start;
      } else {
        PlainWindowsFromTheSameLayouts();
        windowSeconds = ThreadSeconds() - start;
      }
    }
    tips.push_back(tipSeconds);
    windows.push_back(windowSeconds);
    ratios.push_back(tipSeconds / windowSeconds);
  }
  host.destroyWindow();
  if (!shown) {
    std::fprintf(stderr, "panekit_notify_bench: a corner tip was not shown\n");
    return false;
  }
  const char* what = "100 corner tips, exports / PanekitWnd";
  const double ratio = Median(ratios);
  std::printf("%-44s %9.1f us vs %9.1f us (CPU, medians)   ratio %.2f (median of %d blocks; %s)\n", what,
              Median(tips) * 1e6, Median(windows) * 1e6, ratio, kTipBlocks,
              ks_bench::CheckGoal(what, ratio, ks_bench::Bound::AtMost, kGoal).c_str());
  return true;
}

void BM_PopsUntilPlaced(benchmark::State& state) {
  const std::string json = "{\"type\": 2, \"data\": \"<p>news</p>\", \"url\": \"" + winport::Utf16ToUtf8(g_pageUrl) + "\"}";
  const std::u16string text = winport::Utf8ToUtf16(json);
  for (auto _ : state) {
    LoadCounter loaded;
    std::vector<int> ids;
    for (int pop = 0; pop < kCount; ++pop) {
      ids.push_back(PanekitPop::panekit_pop_new(text.c_str(), nullptr));
      if (PanekitPop::panekit_pop_show(ids.back(), &loaded) != 0) {
        std::fprintf(stderr, "pop %d\n", ids.back());
        state.SkipWithError("a pop was not shown");
      }
    }
    const bool placed = PumpUntil([&] {
      if (loaded.windows.size() < kCount) return false;
      for (HWND window : loaded.windows) {
        if (!IsWindowVisible(window)) return false;
      }
      return true;
    });
    if (!placed) {
      std::fprintf(stderr, "loaded %zu\n", loaded.windows.size());
      state.SkipWithError("the pops were not placed");
      break;
    }
    state.PauseTiming();
    for (int id : ids) PanekitPop::panekit_pop_close(id);
    Pump();
    state.ResumeTiming();
  }
}

void BM_WebWindowsUntilLoaded(benchmark::State& state) {
  for (auto _ : state) {
    LoadCounter loaded;
    std::vector<std::unique_ptr<PanekitWebWnd>> windows;
    for (int window = 0; window < kCount; ++window) {
      windows.push_back(std::make_unique<PanekitWebWnd>(u"wtl_webwnd_pop"));
      PanekitWebWnd& web = *windows.back();
      web.initWindow(g_manager, nullptr, nullptr);
      if (!web.createWindow(nullptr, _VP_RECT {993, 577, 1270, 760}, WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW)) {
        state.SkipWithError("no browser");
      }
      web.setExternal(&loaded);
      web.navigate(g_pageUrl.c_str());
    }
    if (!PumpUntil([&] { return loaded.windows.size() >= kCount; })) state.SkipWithError("the pages did not load");
    state.PauseTiming();
    for (const std::unique_ptr<PanekitWebWnd>& web : windows) web->destroyWindow();
    windows.clear();
    Pump();
    state.ResumeTiming();
  }
}

BENCHMARK(BM_PopsUntilPlaced)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WebWindowsUntilLoaded)->Unit(benchmark::kMillisecond)->Iterations(3);

// The page, and the tip definition, in a fresh folder.
bool WriteFiles() {
  char pattern[] = "/tmp/panekit-notify-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return false;
  g_folder = pattern;
  std::ofstream(g_folder / "page.html")
      << "<html><body></body><script>window.onload = function () { window.external.webLog('loaded'); };</script></html>";
  std::ofstream(g_folder / "tips.xml") << R"(<tips><corner><wndData targetTag="wtlHead" cornerStyle="0x104"/></corner></tips>)";
  g_pageUrl = winport::Utf8ToUtf16("file://" + (g_folder / "page.html").string());
  g_tipConfig = winport::Utf8ToUtf16("{\"file\": \"" + (g_folder / "tips.xml").string() + "\", \"node\": \"corner\"}");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (winport::EnsureGuiApplication() == nullptr || !WriteFiles()) return 1;
  g_manager = vpdui_mgr_create(nullptr);
  if (g_manager == 0) return 1;
  PanekitTips::panekit_tips_init(g_manager);
  PanekitPop::panekit_pop_init(g_manager);

  benchmark::Initialize(&argc, argv);
  // The corner tips first, before the pops' browsers start threads of their own.
  const bool tipsShown = MeasureCornerTips();
  ks_bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  reporter.printRatio("100 pops placed / PanekitWebWnd loaded", "BM_PopsUntilPlaced", "BM_WebWindowsUntilLoaded",
                      kGoal);
  PanekitPop::panekit_pop_uninit();
  PanekitTips::panekit_tips_uninit();
  std::filesystem::remove_all(g_folder);
  return tipsShown ? 0 : 1;
}
