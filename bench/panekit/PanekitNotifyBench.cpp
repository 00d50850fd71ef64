// Notifications through panekit's exports beside the plain windows they are built from, offscreen,
// each pair in the same run; the ratios are printed at the end (goal <= 2 for each):
// - 100 corner tips made, shown and closed through the tips exports, beside 100 PanekitWnd windows
//   made from the same layouts ("wtl_tips_corner_frame" with "tooltip_default_body"), shown (drawn,
//   as a layered window shows nothing until it is) and destroyed;
// - 100 pops (type 2 into one local page) until all are placed, beside 100 PanekitWebWnd windows
//   until all have loaded that page. Closing them is not timed.
// Each pair takes turns in blocks (which goes first alternates), and its ratio is the median over
// the blocks of a block's time against the other's: a load that comes and goes on a shared
// machine, or the process warming up, then touches both sides of a block alike. The page and the
// tip definition go to a fresh folder under TMPDIR.
//
//   panekit_notify_bench

#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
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
// Blocks of kCount of each side, after one of each that warms up. A block of pops and web windows
// takes a second or more, and one side of it varies by a tenth or more from block to block on a
// shared machine: 61 blocks keep the median within a few percent.
constexpr int kTipBlocks = 51;
constexpr int kPopBlocks = 61;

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

// One side of a pair: its processor time in seconds, or nothing when it failed (and said why).
using Side = std::function<std::optional<double>()>;

// The processor time of `work`, which returns false when it failed.
template <class Work>
std::optional<double> TimeOf(Work work) {
  const double start = ThreadSeconds();
  if (!work()) return std::nullopt;
  return ThreadSeconds() - start;
}

// `ours` beside `plain`, once each to warm up and then `blocks` blocks of one of each, which goes
// first alternating; prints the medians and the median of the blocks' ratios, and checks the
// goal. False when a side failed.
bool MeasureInBlocks(const char* what, int blocks, const Side& ours, const Side& plain) {
  if (!ours() || !plain()) return false;
  std::vector<double> oursSeconds, plainSeconds, ratios;
  for (int block = 0; block < blocks; ++block) {
    const bool oursFirst = block % 2 == 0;
    const std::optional<double> first = oursFirst ? ours() : plain();
    if (!first) return false;
    const std::optional<double> second = oursFirst ? plain() : ours();
    if (!second) return false;
    const double oursTime = oursFirst ? *first : *second;
    const double plainTime = oursFirst ? *second : *first;
    oursSeconds.push_back(oursTime);
    plainSeconds.push_back(plainTime);
    ratios.push_back(oursTime / plainTime);
  }
  const double ratio = Median(ratios);
  std::printf("%-44s %9.1f us vs %9.1f us (CPU, medians)   ratio %.2f (median of %d blocks; %s)\n", what,
              Median(oursSeconds) * 1e6, Median(plainSeconds) * 1e6, ratio, blocks,
              ks_bench::CheckGoal(what, ratio, ks_bench::Bound::AtMost, kGoal).c_str());
  std::fflush(stdout);
  return true;
}

// kCount corner tips made, shown over `root` and closed through the exports; false when one did not show.
bool CornerTipsThroughTheExports(const vp::dui::VPDUIView& root) {
  for (int tip = 0; tip < kCount; ++tip) {
    const unsigned id = PanekitTips::panekit_tips_new(TipCorner, g_tipConfig.c_str(), nullptr);
    const bool shown = PanekitTips::panekit_tips_show(id, root) == 0;
    Pump();
    PanekitTips::panekit_tips_close(id);
    if (!shown) {
      std::fprintf(stderr, "panekit_notify_bench: a corner tip was not shown\n");
      return false;
    }
  }
  return true;
}

// kCount plain windows from the tips' layouts, shown and destroyed. A layered window gets no paint
// message: it is drawn here, as a tip draws itself when shown, or it would show nothing.
bool PlainWindowsFromTheSameLayouts() {
  for (int tip = 0; tip < kCount; ++tip) {
    PanekitWnd window;
    window.initWindow(g_manager, nullptr, nullptr);
    window.createWindow(u"wtl_tips_corner_frame", nullptr, _VP_RECT {100, 140, 276, 181}, WS_POPUP, WS_EX_LAYERED);
    window.findViewByTag(u"wtlTooltipsBodyHost").toViewStub().inflateView(u"tooltip_default_body");
    window.rootView().updateView();
    ShowWindow(window.getHWND(), SW_SHOWNOACTIVATE);
    const bool drawn = window.renderWindow();
    Pump();
    window.destroyWindow();
    if (!drawn) {
      std::fprintf(stderr, "panekit_notify_bench: a plain window was not drawn\n");
      return false;
    }
  }
  return true;
}

// The corner tips beside the plain windows, over an application window. False when a tip did not show.
bool MeasureCornerTips() {
  PanekitWnd host;
  host.initWindow(g_manager, nullptr, nullptr);
  host.createWindow(u"wtl_window", nullptr, _VP_RECT {100, 100, 700, 500}, WS_POPUP | WS_VISIBLE);
  const vp::dui::VPDUIView root = host.rootView();
  const bool measured =
      MeasureInBlocks("100 corner tips, exports / PanekitWnd", kTipBlocks,
                      [&root] { return TimeOf([&root] { return CornerTipsThroughTheExports(root); }); },
                      [] { return TimeOf(PlainWindowsFromTheSameLayouts); });
  host.destroyWindow();
  return measured;
}

// kCount pops shown until all are placed; their processor time, without closing them.
std::optional<double> PopsUntilPlaced() {
  const std::string json = "{\"type\": 2, \"data\": \"<p>news</p>\", \"url\": \"" + winport::Utf16ToUtf8(g_pageUrl) + "\"}";
  const std::u16string text = winport::Utf8ToUtf16(json);
  LoadCounter loaded;
  std::vector<int> ids;
  const std::optional<double> seconds = TimeOf([&] {
    for (int pop = 0; pop < kCount; ++pop) {
      ids.push_back(PanekitPop::panekit_pop_new(text.c_str(), nullptr));
      if (PanekitPop::panekit_pop_show(ids.back(), &loaded) != 0) {
        std::fprintf(stderr, "panekit_notify_bench: pop %d was not shown\n", ids.back());
        return false;
      }
    }
    const bool placed = PumpUntil([&] {
      if (loaded.windows.size() < kCount) return false;
      for (HWND window : loaded.windows) {
        if (!IsWindowVisible(window)) return false;
      }
      return true;
    });
    if (!placed) std::fprintf(stderr, "panekit_notify_bench: %zu of %d pops loaded, not all placed\n", loaded.windows.size(), kCount);
    return placed;
  });
  for (int id : ids) PanekitPop::panekit_pop_close(id);
  Pump();
  return seconds;
}

// kCount web windows navigated until all have loaded their page; their processor time, without
// destroying them.
std::optional<double> WebWindowsUntilLoaded() {
  LoadCounter loaded;
  std::vector<std::unique_ptr<PanekitWebWnd>> windows;
  const std::optional<double> seconds = TimeOf([&] {
    for (int window = 0; window < kCount; ++window) {
      windows.push_back(std::make_unique<PanekitWebWnd>(u"wtl_webwnd_pop"));
      PanekitWebWnd& web = *windows.back();
      web.initWindow(g_manager, nullptr, nullptr);
      if (!web.createWindow(nullptr, _VP_RECT {993, 577, 1270, 760}, WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW)) {
        std::fprintf(stderr, "panekit_notify_bench: a web window has no browser\n");
        return false;
      }
      web.setExternal(&loaded);
      web.navigate(g_pageUrl.c_str());
    }
    const bool allLoaded = PumpUntil([&] { return loaded.windows.size() >= kCount; });
    if (!allLoaded) std::fprintf(stderr, "panekit_notify_bench: %zu of %d pages loaded\n", loaded.windows.size(), kCount);
    return allLoaded;
  });
  for (const std::unique_ptr<PanekitWebWnd>& web : windows) web->destroyWindow();
  windows.clear();
  Pump();
  return seconds;
}

// The page, and the tip definition, in a fresh folder.
bool WriteFiles() {
  std::error_code error;
  std::string pattern = (std::filesystem::temp_directory_path(error) / "panekit-notify-bench-XXXXXX").string();
  if (error || mkdtemp(pattern.data()) == nullptr) return false;
  g_folder = pattern;
  std::ofstream(g_folder / "page.html")
      << "<html><body></body><script>window.onload = function () { window.external.webLog('loaded'); };</script></html>";
  std::ofstream(g_folder / "tips.xml") << R"(<tips><corner><wndData targetTag="wtlHead" cornerStyle="0x104"/></corner></tips>)";
  g_pageUrl = winport::Utf8ToUtf16("file://" + (g_folder / "page.html").string());
  g_tipConfig = winport::Utf8ToUtf16("{\"file\": \"" + (g_folder / "tips.xml").string() + "\", \"node\": \"corner\"}");
  return true;
}

}  // namespace

int main() {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (winport::EnsureGuiApplication() == nullptr || !WriteFiles()) return 1;
  g_manager = vpdui_mgr_create(nullptr);
  if (g_manager == 0) return 1;
  PanekitTips::panekit_tips_init(g_manager);
  PanekitPop::panekit_pop_init(g_manager);

  // The corner tips first, before the pops' browsers start threads of their own.
  const bool tipsMeasured = MeasureCornerTips();
  const bool popsMeasured = MeasureInBlocks("100 pops placed / PanekitWebWnd loaded", kPopBlocks, PopsUntilPlaced,
                                            WebWindowsUntilLoaded);
  PanekitPop::panekit_pop_uninit();
  PanekitTips::panekit_tips_uninit();
  std::filesystem::remove_all(g_folder);
  return tipsMeasured && popsMeasured ? 0 : 1;
}
