// webpane against bare QtWebKit, in the same process and run:
// - page script calling window.external.getCookie("a", "b") through webpane, against page script
//   calling a slot of two strings added with addToJavaScriptWindowObject;
// - Navigate2 of a local page until its DocumentComplete, against QWebPage::load until loadFinished.
//   build/bin/webpane_bench [--quick]

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <QApplication>
#include <QEventLoop>
#include <QObject>
#include <QUrl>
#include <QWebFrame>
#include <QWebPage>

#include "BenchGoal.h"
#include "VPWebBrowser.h"
#include "com/ComRefCount.h"
#include "kernel/TextConversion.h"
#include "user/GuiApplication.h"
#include "user/MessageQueue.h"
#include "user/Window.h"
#include "vpbase/Logging.h"
#include "webbrowser/IVPWebBrowserExternal.h"

namespace {

using Clock = std::chrono::steady_clock;

// Converts a steady_clock span to fractional seconds, e.g. 1,500 ms gives 1.5.
double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// Both functions make n calls and return 'done' so the caller can tell the loop ran to its end.
// The unary plus turns the count into a number, because webpane passes it as a text argument while
// the bare run writes it into the script as a literal.
const char kPage[] =
  "<html><head><title>bench</title><script>"
  "function viaExternal(n) { n = +n; for (var i = 0; i < n; ++i) window.external.getCookie('a', 'b'); return 'done'; }"
  "function viaSlot(n) { n = +n; for (var i = 0; i < n; ++i) window.bare.get('a', 'b'); return 'done'; }"
  "</script></head><body><p>a page of some text</p></body></html>";

// The host's side: answers every call with a short text.
class QuickExternal final : public IVPWebBrowserExternal {
 public:
  // Hands out the same pointer for IUnknown and IVPWebBrowserExternal and counts each reference it
  // hands out.
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid != IID_IUnknown && iid != IID_IVPWebBrowserExternal) return E_NOINTERFACE;
    *object = static_cast<IVPWebBrowserExternal*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return m_count.increment(); }
  // Release never deletes. The object lives on RunWebpane's stack, so it must outlive the browser
  // that calls it.
  ULONG Release() override { return m_count.decrement(); }
  // Every name resolves to the same id, so getCookie and any other name reach InvokeWebExternal
  // alike.
  HRESULT GetWebExternalId(std::u16string*, DISPID* id) override {
    *id = 770;
    return S_OK;
  }
  // The one-character answer is written only when the caller asks for a result.
  HRESULT InvokeWebExternal(IVPWebBrowser*, int, DISPID, std::vector<std::u16string>*, vp::IVPStringArgW* result) override {
    if (result != nullptr) result->assign(u"v", 1);
    return S_OK;
  }

 private:
  winport::ComRefCount m_count;
};

// Counts the completed top documents.
class CompletionCounter final : public IWebBrowserEvent {
 public:
  // No interface is handed out; the browser receives this sink directly through
  // AdviseSimpleEventSink.
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return m_count.increment(); }
  ULONG Release() override { return m_count.decrement(); }
  HRESULT StatusTextChange(IVPWebBrowser*, BSTR) override { return S_OK; }
  HRESULT ProgressChange(IVPWebBrowser*, LONG, LONG) override { return S_OK; }
  HRESULT CommandStateChange(IVPWebBrowser*, LONG, VARIANT_BOOL) override { return S_OK; }
  HRESULT DownloadBegin(IVPWebBrowser*) override { return S_OK; }
  HRESULT DownloadComplete(IVPWebBrowser*) override { return S_OK; }
  HRESULT TitleChange(IVPWebBrowser*, BSTR) override { return S_OK; }
  HRESULT PropertyChange(IVPWebBrowser*, BSTR) override { return S_OK; }
  HRESULT BeforeNavigate2(IVPWebBrowser*, IDispatch*, BSTR, VARIANT*, VARIANT*, VARIANT*, VARIANT*,
                          VARIANT_BOOL*) override {
    return S_OK;
  }
  HRESULT NewWindow2(IVPWebBrowser*, IDispatch**, VARIANT_BOOL*) override { return S_OK; }
  HRESULT NewWindow3(IVPWebBrowser*, IDispatch**, VARIANT_BOOL*, DWORD, BSTR, BSTR) override { return S_OK; }
  HRESULT NavigateComplete2(IVPWebBrowser*, IDispatch*, BSTR) override { return S_OK; }
  HRESULT DocumentComplete(IVPWebBrowser*, IDispatch*, BSTR) override {
    ++completed;
    PostMessageW(nullptr, WM_NULL, 0, 0);  // wakes the host's loop, which waits for a message
    return S_OK;
  }
  HRESULT OnQuit(IVPWebBrowser*) override { return S_OK; }
  HRESULT OnVisible(IVPWebBrowser*, VARIANT_BOOL) override { return S_OK; }
  HRESULT OnToolBar(IVPWebBrowser*, VARIANT_BOOL) override { return S_OK; }
  HRESULT OnMenuBar(IVPWebBrowser*, VARIANT_BOOL) override { return S_OK; }
  HRESULT OnStatusBar(IVPWebBrowser*, VARIANT_BOOL) override { return S_OK; }
  HRESULT OnFullScreen(IVPWebBrowser*, VARIANT_BOOL) override { return S_OK; }
  HRESULT OnTheaterMode(IVPWebBrowser*, VARIANT_BOOL) override { return S_OK; }
  HRESULT NavigateError(IVPWebBrowser*, IDispatch*, BSTR, VARIANT*, VARIANT*, VARIANT_BOOL*) override { return S_OK; }

  // Read by the pump conditions in RunWebpane. Each navigation remembers this value before its
  // Navigate2 call and waits until it rises past it.
  int completed = 0;

 private:
  winport::ComRefCount m_count;
};

// The slot page script calls in the bare run.
class BareObject : public QObject {
  Q_OBJECT

 public:
  Q_INVOKABLE QString get(const QString&, const QString&) { return QStringLiteral("v"); }
};

// The host's message loop until `done`.
template <typename Done>
void PumpMessages(Done done) {
  // Checks `done` only between messages. PeekMessageW drains what is queued, and on an empty queue
  // GetMessageW blocks until the next message, so a condition that changes without any message
  // being posted is not noticed until something else arrives.
  while (!done()) {
    MSG message {};
    if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      GetMessageW(&message, nullptr, 0, 0);
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// The Qt counterpart of PumpMessages. WaitForMoreEvents blocks until an event arrives,
// loadFinished is delivered while those events are processed, and `done` is checked after each
// batch.
template <typename Done>
void PumpQt(Done done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// File URLs of two pages with the same content. Navigation alternates between them so each load
// goes to a URL other than the current one.
struct Pages {
  std::string first;
  std::string second;
};

Pages WritePages() {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("webpane-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "one.html") << kPage;
  std::ofstream(folder / "two.html") << kPage;
  return Pages {"file://" + (folder / "one.html").string(), "file://" + (folder / "two.html").string()};
}

// Wall time of the whole batch of script calls and of all navigations together, not per item.
struct Figures {
  double callSeconds;
  double navigationSeconds;
};

Figures RunWebpane(const Pages& pages, int calls, int navigations) {
  winport::EnsureWindowClass(u"WebpaneBenchParent", DefWindowProcW);
  const HWND parent = CreateWindowExW(0, u"WebpaneBenchParent", u"", 0, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
  IVPWebBrowser* browser = VPWebBrowser::Create(false);
  QuickExternal external;
  CompletionCounter events;
  browser->CreateBrowser(parent);
  browser->AdviseSimpleEventSink(&events);
  browser->AdviseExternal(&external);

  const std::u16string first = winport::Utf8ToUtf16(pages.first);
  const std::u16string second = winport::Utf8ToUtf16(pages.second);
  // The first page is loaded and waited for outside the timing, so the script functions exist
  // before the clock starts and the first load's cost is not counted.
  browser->Navigate2(first.c_str(), 0, nullptr, nullptr, nullptr, 0);
  PumpMessages([&] { return events.completed >= 1; });

  std::u16string function = u"viaExternal";
  // The count travels as a UTF-16 text argument, which is why the page's function converts it with
  // +n.
  std::vector<std::u16string> count = {winport::Utf8ToUtf16(std::to_string(calls))};
  std::u16string result;
  const Clock::time_point callStart = Clock::now();
  // The call returns only once the script has run, so the span covers all `calls` round trips
  // through the host's external object.
  browser->ExecuteScriptFuntion(&function, &count, &result);
  const double callSeconds = Seconds(Clock::now() - callStart);
  if (result != u"done") std::fprintf(stderr, "the external calls did not finish\n");

  const Clock::time_point navigationStart = Clock::now();
  for (int i = 0; i < navigations; ++i) {
    const int before = events.completed;
    // Even steps load the second page and odd steps the first, so starting from the first page
    // each step changes URL. With 200 navigations, step 199 is odd and the run ends back on the
    // first page.
    browser->Navigate2((i % 2 == 0 ? second : first).c_str(), 0, nullptr, nullptr, nullptr, 0);
    PumpMessages([&] { return events.completed > before; });
  }
  const double navigationSeconds = Seconds(Clock::now() - navigationStart);

  // Teardown runs while `external` and `events` are still alive on the stack, and the parent
  // window is destroyed only after the browser made in it.
  browser->UnAdviseSimpleEventSink();
  browser->DestroyBrowser();
  browser->Release();
  DestroyWindow(parent);
  return Figures {callSeconds, navigationSeconds};
}

Figures RunBare(const Pages& pages, int calls, int navigations) {
  QWebPage page;
  page.setViewportSize(QSize(800, 600));
  BareObject bare;
  // The object is added on every clear, including the one made by the first load, so window.bare
  // exists whenever viaSlot runs.
  QObject::connect(page.mainFrame(), &QWebFrame::javaScriptWindowObjectCleared, &page,
                   [&] { page.mainFrame()->addToJavaScriptWindowObject(QStringLiteral("bare"), &bare); });
  int finished = 0;
  QObject::connect(&page, &QWebPage::loadFinished, &page, [&](bool) { ++finished; });
  const QUrl first(QString::fromStdString(pages.first));
  const QUrl second(QString::fromStdString(pages.second));
  page.mainFrame()->load(first);
  PumpQt([&] { return finished >= 1; });

  const Clock::time_point callStart = Clock::now();
  // The count is written into the script text, e.g. viaSlot(50000), and evaluateJavaScript returns
  // only after the loop ends.
  const QString result = page.mainFrame()->evaluateJavaScript(QStringLiteral("viaSlot(%1)").arg(calls)).toString();
  const double callSeconds = Seconds(Clock::now() - callStart);
  if (result != QLatin1String("done")) std::fprintf(stderr, "the slot calls did not finish\n");

  const Clock::time_point navigationStart = Clock::now();
  for (int i = 0; i < navigations; ++i) {
    const int before = finished;
    // Uses the same alternation as the webpane run, so both sides make the same sequence of loads.
    page.mainFrame()->load(i % 2 == 0 ? second : first);
    PumpQt([&] { return finished > before; });
  }
  return Figures {callSeconds, Seconds(Clock::now() - navigationStart)};
}

}  // namespace

int main(int argc, char** argv) {
  // Only the first argument is looked at. --quick cuts the work tenfold, to 5,000 calls and 20
  // navigations.
  const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
  const int calls = quick ? 5000 : 50000;
  const int navigations = quick ? 20 : 200;
  constexpr int kRounds = 3;
  // A GUI application must exist before any window, webpane browser or QWebPage is made; without
  // one the run stops with status 1.
  if (winport::EnsureGuiApplication() == nullptr) return 1;
  logging::SetMinLogLevel(logging::LOG_ERROR);
  const Pages pages = WritePages();

  // The best of a few rounds of each, taken in turns.
  Figures webpane {1e9, 1e9};
  // The 1e9-second seeds lose to any real measurement, so the first round's figures always replace
  // them.
  Figures bare {1e9, 1e9};
  // Each round runs webpane and then bare QtWebKit. The best call time and the best navigation
  // time are kept separately and may come from different rounds.
  for (int round = 0; round < kRounds; ++round) {
    const Figures ours = RunWebpane(pages, calls, navigations);
    const Figures theirs = RunBare(pages, calls, navigations);
    webpane = Figures {std::min(webpane.callSeconds, ours.callSeconds), std::min(webpane.navigationSeconds, ours.navigationSeconds)};
    bare = Figures {std::min(bare.callSeconds, theirs.callSeconds), std::min(bare.navigationSeconds, theirs.navigationSeconds)};
  }

  std::printf("%-34s %-14s %12s %12s %8s\n", "measure", "figure", "webpane", "bare QtWebKit", "ratio");
  // Rates are calls divided by seconds. The ratio bare time / webpane time equals webpane rate /
  // bare rate: e.g. 0.2 s against 0.1 s for 50,000 calls gives 250,000 and 500,000 calls/s and a
  // ratio of 0.50.
  std::printf("%-34s %-14s %12.0f %12.0f %8.2f\n", "getCookie(\"a\", \"b\") from script", "calls/s",
              calls / webpane.callSeconds, calls / bare.callSeconds, bare.callSeconds / webpane.callSeconds);
  // Time per navigation in milliseconds, e.g. 200 navigations in 0.4 s print 2.000. Here the ratio
  // is webpane time over bare time, so lower is better.
  std::printf("%-34s %-14s %12.3f %12.3f %8.2f\n", "Navigate2 to DocumentComplete", "ms each",
              1e3 * webpane.navigationSeconds / navigations, 1e3 * bare.navigationSeconds / navigations,
              webpane.navigationSeconds / bare.navigationSeconds);
  std::printf("(%d calls, %d navigations of a local page, best of %d rounds; call ratio = webpane rate / bare rate"
              " (target >= 0.5), navigation ratio = webpane time / bare time (target <= 1.5))\n",
              calls, navigations, kRounds);
  using ks_bench::Bound;
  // Checks the same ratios printed above against their goals, at least 0.5 for calls and at most
  // 1.5 for navigations, and keeps the two verdict texts for printing.
  const std::string callVerdict = ks_bench::CheckGoal("getCookie calls, webpane rate / bare rate",
                                                      bare.callSeconds / webpane.callSeconds, Bound::AtLeast, 0.5);
  const std::string navigationVerdict = ks_bench::CheckGoal(
      "Navigate2, webpane time / bare time", webpane.navigationSeconds / bare.navigationSeconds, Bound::AtMost, 1.5);
  std::printf("calls: %s; navigations: %s\n", callVerdict.c_str(), navigationVerdict.c_str());
  std::filesystem::remove_all(std::filesystem::path(pages.first.substr(7)).parent_path());
  return 0;
}

#include "WebpaneBench.moc"
