/*
 * Checks the web browser wrapper end to end through the shared fixture, which supplies the browser
 * in m_browser, its parent window, the recording event sink m_events and the external object
 * m_external. Each test points the browser at a page written to disk or served by a loopback HTTP
 * server, pumps messages until the sink or a counter shows the awaited state, then compares what
 * the host recorded. The tests cover window layout, the order and content of navigation events,
 * the reach of page script into the host and back, history, creating, attaching and destroying the
 * browser, and leaving it from inside a modal dialog.
 */
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include <QApplication>
#include <QDialog>

#include "kernel/TextConversion.h"
#include "stringarg/VPStringArgW.h"
#include "support/BrowserFixture.h"
#include "support/MessagePump.h"
#include "support/PaintedWindow.h"
#include "testing/LoopbackHttpServer.h"
#include "user/MessageQueue.h"
#include "user/Placement.h"
#include "user/Window.h"
#include "webcontrol/WebBrowser2.h"
#include "vpbase/LogCapture.h"

namespace {

using webpane_testing::BrowserFixture;
using webpane_testing::PumpMessagesUntil;

// Only these event names are kept when the order of navigation is compared; TitleChange and the
// other events are checked on their own or not at all, so their timing cannot break the sequence
// below.
const std::set<std::string> kOrdered = {"BeforeNavigate2", "DownloadBegin", "NavigateError", "NavigateComplete2",
                                        "DownloadComplete", "DocumentComplete"};

std::u16string U16(const std::string& text) { return winport::Utf8ToUtf16(text); }

class VPWebBrowserTest : public BrowserFixture {};

TEST_F(VPWebBrowserTest, ShowsThePageInAChildOfTheParentSizedToIt) {
  HWND host = nullptr;
  HWND own = nullptr;
  ASSERT_EQ(m_browser->GetBrowserHostWnd(&host), S_OK);
  ASSERT_EQ(m_browser->GetBrowserWnd(&own), S_OK);
  // The browser builds two windows: a host window under the caller's parent, and the control's own
  // window under that host.
  EXPECT_EQ(GetParent(host), m_parent);
  EXPECT_EQ(GetParent(own), host);
  RECT client {};
  GetClientRect(own, &client);
  // These sizes are whatever the fixture gives the browser at creation; MoveWindow below must
  // carry a new size through the host window down to the control's window.
  EXPECT_EQ(client.right, 400);
  EXPECT_EQ(client.bottom, 300);
  EXPECT_EQ(GetWindowLongPtrW(host, GWL_EXSTYLE) & 0x4, 0);  // the creation-only no-parent-notify is gone

  ASSERT_EQ(m_browser->MoveWindow(0, 0, 200, 100, TRUE), S_OK);
  GetClientRect(own, &client);
  EXPECT_EQ(client.right, 200);
  EXPECT_EQ(client.bottom, 100);
}

TEST_F(VPWebBrowserTest, NavigationEventsReachTheHostInOrder) {
  ks_testing::LoopbackHttpServer server;
  server.serveFile("/page.html", "<title>Page</title>page");
  const std::string url = server.baseUrl() + "/page.html";
  // Empty strings for target and headers are reported as target=empty and headers=empty, the same
  // as the null pointers passed in later tests.
  ASSERT_EQ(m_browser->Navigate2(U16(url).c_str(), 0, u"", u"", nullptr, 0), S_OK);
  ASSERT_TRUE(waitForTopDocuments(1));
  EXPECT_EQ(m_events.linesOf(kOrdered),
            std::vector<std::string>({"BeforeNavigate2 top " + url +
                                        " flags=0 target=empty post=empty headers=empty",
                                      "DownloadBegin", "NavigateComplete2 top " + url, "DownloadComplete",
                                      "DocumentComplete top " + url}));
  EXPECT_EQ(m_events.linesOf({"TitleChange"}), std::vector<std::string>({"TitleChange Page"}));
  std::u16string location;
  // The sink wraps the string so GetLocationURL can write into it; the call on the next line
  // passes no sink at all and must still succeed.
  vp::VPStringArgW sink(location);
  EXPECT_EQ(m_browser->GetLocationURL(&sink), S_OK);
  EXPECT_EQ(location, U16(url));
  EXPECT_EQ(m_browser->GetLocationURL(nullptr), S_OK);
}

TEST_F(VPWebBrowserTest, PostDataHeadersAndFlagsGoTogether) {
  ks_testing::LoopbackHttpServer server;
  server.serveFile("/form", "posted");
  const std::string url = server.baseUrl() + "/form";
  // Eight bytes: the six characters "a=1&b=", then a zero byte and a 0xff byte. The explicit
  // length keeps the zero byte from ending the string, so the test proves binary post data reaches
  // both the server and the event line unchanged.
  const std::string body("a=1&b=\x00\xff", 8);
  // Flags -1 come with post data here, and the event line reports them as flags=4; the request
  // arrives as a POST carrying the custom header.
  ASSERT_EQ(m_browser->Navigate(U16(url).c_str(), -1, nullptr, u"X-Test: value\r\n",
                                reinterpret_cast<const BYTE*>(body.data()), static_cast<int>(body.size())),
            S_OK);
  ASSERT_TRUE(waitForTopDocuments(1));
  ASSERT_EQ(server.requestCount(), 1u);
  const ks_testing::RecordedRequest request = server.requests().front();
  EXPECT_EQ(request.method(), "POST");
  EXPECT_EQ(request.body, body);
  EXPECT_EQ(request.header("X-Test"), "value");
  EXPECT_EQ(m_events.linesOf({"BeforeNavigate2"}).front(),
            "BeforeNavigate2 top " + url + " flags=4 target=empty post=bytes:" + body + " headers='X-Test: value\r\n'");

  // Without post data the flags never reach the control.
  m_events.clear();
  // Flags 2 and target _self, with no post data: the event shows flags=0 and the server sees a
  // GET.
  ASSERT_EQ(m_browser->Navigate2(U16(url).c_str(), 2, u"_self", nullptr, nullptr, 0), S_OK);
  ASSERT_TRUE(waitForTopDocuments(1));
  EXPECT_EQ(m_events.linesOf({"BeforeNavigate2"}).front(),
            "BeforeNavigate2 top " + url + " flags=0 target='_self' post=empty headers=empty");
  EXPECT_EQ(server.requests().back().method(), "GET");
}

TEST_F(VPWebBrowserTest, TheHostCancelsANavigationThroughItsFlag) {
  ks_testing::LoopbackHttpServer server;
  server.serveFile("/page.html", "page");
  // The sink answers with its cancel flag set for each event named here.
  m_events.cancelled = {"BeforeNavigate2"};
  m_browser->Navigate2(U16(server.baseUrl() + "/page.html").c_str(), 0, nullptr, nullptr, nullptr, 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return !m_events.linesOf({"BeforeNavigate2"}).empty(); }));
  // Anything the navigation queued after BeforeNavigate2 runs here, so a later event or a request
  // would show in the checks below.
  webpane_testing::PumpPendingMessages();
  EXPECT_EQ(m_events.linesOf(kOrdered).size(), 1u);
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(VPWebBrowserTest, PageScriptReachesTheHostsExternalObject) {
  // The value given here returns in every host call as extraData.
  m_browser->SetExtraData(55);
  m_browser->Navigate2(U16(writePage("page.html", "<title>p</title>")).c_str(), 0, nullptr, nullptr, nullptr, 0);
  ASSERT_TRUE(waitForTopDocuments(1));
  // The answer holds a non-ASCII character so the result's round trip through UTF-16 is checked.
  m_external.answer = u"cookie=值";
  EXPECT_EQ(evaluate(u"window.external.getCookie('a', 'b')"), u"cookie=值");
  ASSERT_EQ(m_external.calls().size(), 1u);
  const webpane_testing::HostCall call = m_external.calls().front();
  EXPECT_EQ(call.browser, m_browser);
  EXPECT_EQ(call.extraData, 55);
  // The host receives getCookie as id 770 and openUrl as 793 below, and works from the id alone.
  EXPECT_EQ(call.id, 770);
  EXPECT_EQ(call.arguments, std::vector<std::u16string>({u"a", u"b"}));
  EXPECT_TRUE(call.hadResult);
  EXPECT_EQ(evaluate(u"window.external.openUrl()"), u"cookie=值");
  EXPECT_EQ(m_external.calls().back().id, 793);
  EXPECT_TRUE(m_external.calls().back().arguments.empty());
}

TEST_F(VPWebBrowserTest, ANonStringArgumentIsLoggedAndNeverReachesTheHost) {
  m_browser->Navigate2(U16(writePage("page.html", "<title>p</title>")).c_str(), 0, nullptr, nullptr, nullptr, 0);
  ASSERT_TRUE(waitForTopDocuments(1));
  logging::LogCapture log;
  // A number in place of a string makes the page's call throw an Error, so the host never sees it;
  // the log text is matched character for character and must stay exactly as written.
  EXPECT_EQ(evaluate(u"(function(){try{window.external.getCookie('a', 2, 'c');return 'no'}"
                     u"catch(e){return e instanceof Error ? 'Error' : 'other'}})()"),
            u"Error");
  EXPECT_TRUE(m_external.calls().empty());
  EXPECT_EQ(log.Count("Web external funtion 770(Start+2) call failed, param 1 type wrong."), 1);
}

TEST_F(VPWebBrowserTest, WithoutTheExternalObjectTheNextPageHasNone) {
  m_browser->UnAdviseExternal(&m_external);
  m_browser->Navigate2(U16(writePage("page.html", "<title>p</title>")).c_str(), 0, nullptr, nullptr, nullptr, 0);
  ASSERT_TRUE(waitForTopDocuments(1));
  EXPECT_EQ(evaluate(u"typeof window.external"), u"undefined");
  // A count of 1 means the browser holds no reference to the external object once it is unadvised.
  EXPECT_EQ(m_external.references(), 1u);
}

TEST_F(VPWebBrowserTest, ScriptFunctionsGetTheirArgumentsInOrder) {
  m_browser->Navigate2(
    U16(writePage("page.html", "<script>function join(a, b) { return a + '|' + b; }"
                               "function number() { return 7; }</script>"))
      .c_str(),
    0, nullptr, nullptr, nullptr, 0);
  ASSERT_TRUE(waitForTopDocuments(1));
  std::u16string name = u"join";
  std::vector<std::u16string> arguments = {u"a", u"b"};
  std::u16string result;
  // The name, the arguments and the result all pass by pointer. A function whose return value is a
  // number leaves the result untouched, a missing function fails, and the result pointer may be
  // null.
  EXPECT_EQ(m_browser->ExecuteScriptFuntion(&name, &arguments, &result), S_OK);
  EXPECT_EQ(result, u"a|b");
  name = u"number";
  result = u"unchanged";
  EXPECT_EQ(m_browser->ExecuteScriptFuntion(&name, &arguments, &result), S_OK);
  EXPECT_EQ(result, u"unchanged");
  name = u"missing";
  EXPECT_TRUE(FAILED(m_browser->ExecuteScriptFuntion(&name, &arguments, nullptr)));
  EXPECT_EQ(m_browser->ExecuteScript(u"document.title = 'set by script'"), S_OK);
  EXPECT_EQ(evaluate(u"document.title"), u"set by script");

  std::u16string agent;
  vp::VPStringArgW sink(agent);
  EXPECT_EQ(m_browser->GetAgent(&sink), S_OK);
  // GetAgent returns the agent as a complete header line, prefix and CRLF included, built from the
  // page's own navigator.userAgent.
  EXPECT_EQ(agent, u"User-Agent: " + evaluate(u"navigator.userAgent") + u"\r\n");
}

TEST_F(VPWebBrowserTest, HistoryFlagsFollowTheCommandStateEvents) {
  // Nothing has been loaded yet, so there is no history to go back through.
  EXPECT_EQ(m_browser->CanGoBack(), 0);
  m_browser->Navigate2(U16(writePage("one.html", "<title>one</title>")).c_str(), 0, nullptr, nullptr, nullptr, 0);
  ASSERT_TRUE(waitForTopDocuments(1));
  m_browser->Navigate2(U16(writePage("two.html", "<title>two</title>")).c_str(), 0, nullptr, nullptr, nullptr, 0);
  ASSERT_TRUE(waitForTopDocuments(2));
  EXPECT_NE(m_browser->CanGoBack(), 0);
  EXPECT_EQ(m_browser->CanGoForward(), 0);
  ASSERT_EQ(m_browser->GoBack(), S_OK);
  // GoBack finishes asynchronously, so messages are pumped until the forward flag turns on; with
  // two entries the browser is then at the first, and back is off.
  ASSERT_TRUE(PumpMessagesUntil([&] { return m_browser->CanGoForward() != 0; }));
  EXPECT_EQ(m_browser->CanGoBack(), 0);
}

// A second CreateBrowser or AttachBrowser still reports S_OK, but the window already shown stays
// in place.
TEST_F(VPWebBrowserTest, ASecondCreateOrAttachKeepsTheBrowserThatIsShown) {
  HWND host = nullptr;
  m_browser->GetBrowserHostWnd(&host);
  EXPECT_EQ(m_browser->CreateBrowser(m_parent), S_OK);
  EXPECT_EQ(m_browser->AttachBrowser(m_parent), S_OK);
  HWND again = nullptr;
  m_browser->GetBrowserHostWnd(&again);
  EXPECT_EQ(again, host);
  EXPECT_TRUE(IsWindow(host));
}

TEST_F(VPWebBrowserTest, DestroyingACreatedBrowserTakesItsWindowAndHost) {
  HWND host = nullptr;
  m_browser->GetBrowserHostWnd(&host);
  EXPECT_EQ(m_browser->DestroyBrowser(), S_OK);
  EXPECT_FALSE(IsWindow(host));
  void* control = nullptr;
  EXPECT_EQ(m_browser->QueryControlInterface(IID_IWebBrowser2, &control), E_FAIL);
  EXPECT_EQ(m_browser->QueryInterface(IID_IWebBrowser2, &control), E_FAIL);
  EXPECT_EQ(m_browser->MoveWindow(0, 0, 1, 1, FALSE), E_FAIL);
  // none starts as the parent's handle, to prove that the failing call writes null into it.
  HWND none = m_parent;
  EXPECT_EQ(m_browser->GetBrowserHostWnd(&none), E_FAIL);
  EXPECT_EQ(none, nullptr);
  // Destroying a browser that is already gone still succeeds.
  EXPECT_EQ(m_browser->DestroyBrowser(), S_OK);
}

TEST_F(VPWebBrowserTest, AnAttachedBrowserLeavesTheCallersWindowBehind) {
  m_browser->DestroyBrowser();
  const HWND own = CreateWindowExW(0, u"WebpaneTestParent", u"", WS_CHILD | WS_VISIBLE, 0, 0, 320, 240, m_parent,
                                   nullptr, nullptr, nullptr);
  ASSERT_EQ(m_browser->AttachBrowser(own), S_OK);
  HWND control = nullptr;
  m_browser->GetBrowserWnd(&control);
  EXPECT_EQ(GetParent(control), own);
  m_browser->AdviseSimpleEventSink(&m_events);
  IWebBrowser2* attached = nullptr;
  ASSERT_EQ(m_browser->QueryControlInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&attached)), S_OK);
  // The attached control replaces the one DestroyBrowser closed, so the sink's topFrame is set to
  // it before waiting for top documents.
  m_events.topFrame = attached;
  attached->Release();
  m_browser->Navigate2(U16(writePage("page.html", "<title>attached</title>")).c_str(), 0, nullptr, nullptr, nullptr, 0);
  ASSERT_TRUE(waitForTopDocuments(1));

  EXPECT_EQ(m_browser->DestroyBrowser(), S_OK);
  EXPECT_TRUE(IsWindow(own));
  EXPECT_FALSE(IsWindow(control));  // the control in it is closed
  EXPECT_EQ(SendMessageW(own, WM_USER, 0, 0), 0);  // the window still answers through its own procedure
}

TEST_F(VPWebBrowserTest, APageIsNotMadeOffTheApplicationsThread) {
  logging::LogCapture log;
  // CreateBrowser and Release both run on a worker thread, which is not the QApplication thread,
  // so the browser is never made.
  const HRESULT result = std::async(std::launch::async, [this] {
    IVPWebBrowser* browser = VPWebBrowser::Create(false);
    const HRESULT made = browser->CreateBrowser(m_parent);
    browser->Release();
    return made;
  }).get();
  EXPECT_EQ(result, E_FAIL);
  EXPECT_EQ(log.Count("browser not made: web pages live only on the thread of the process's QApplication"), 1);
}

TEST_F(VPWebBrowserTest, EdgeCallsAnswerAsTheInterfaceSays) {
  // A null URL is an invalid argument, while an empty URL fails outright.
  EXPECT_EQ(m_browser->Navigate(nullptr, 0, nullptr, nullptr, nullptr, 0), E_INVALIDARG);
  EXPECT_EQ(m_browser->Navigate2(nullptr, 0, nullptr, nullptr, nullptr, 0), E_INVALIDARG);
  EXPECT_EQ(m_browser->Navigate2(u"", 0, nullptr, nullptr, nullptr, 0), E_FAIL);
  EXPECT_EQ(m_browser->GetReservedFlag(nullptr), S_OK);
  bool flag = true;
  EXPECT_EQ(m_browser->GetReservedFlag(&flag), S_OK);
  EXPECT_FALSE(flag);
  EXPECT_EQ(m_browser->SetReservedValue(5), S_OK);
  EXPECT_EQ(m_browser->UnAdviseSimpleEventSink(), S_OK);
  EXPECT_EQ(m_browser->UnAdviseSimpleEventSink(), S_OK);  // nothing advised any more
  // The message is addressed to the parent and not to the browser, so ForwardMsg leaves it alone
  // and returns 0.
  MSG elsewhere {m_parent, WM_KEYDOWN, 0x41, 0, 0, {}};
  EXPECT_EQ(m_browser->ForwardMsg(&elsewhere), 0);
  bool visible = false;
  EXPECT_EQ(m_browser->GetVisible(&visible), S_OK);
  EXPECT_TRUE(visible);
  void* self = nullptr;
  ASSERT_EQ(m_browser->QueryInterface(IID_IVPWebBrowser, &self), S_OK);
  EXPECT_EQ(self, m_browser);
  // The QueryInterface above added a reference; this releases it.
  m_browser->Release();
}

TEST_F(VPWebBrowserTest, WindowExternalExistsExactlyWhileAnObjectIsAdvised) {
  m_browser->UnAdviseExternal(&m_external);
  m_browser->Navigate2(U16(writePage("page.html", "<title>p</title><script>var loads = 1;</script>")).c_str(), 0,
                       nullptr, nullptr, nullptr, 0);
  ASSERT_TRUE(waitForTopDocuments(1));
  EXPECT_EQ(evaluate(u"typeof window.external"), u"undefined");

  // Advised after the load: the shown page reaches the host without a reload.
  ASSERT_EQ(m_browser->AdviseExternal(&m_external), S_OK);
  // Advising after the load installs window.external on the page already shown; loads still equal
  // to 1 and a single DocumentComplete at the end prove that no reload happened.
  EXPECT_EQ(evaluate(u"typeof window.external"), u"object");
  EXPECT_EQ(evaluate(u"window.external.getCookie('first')"), u"answered");
  m_browser->ExecuteScript(u"var saved = window.external;");

  // Unadvised: gone again, and what the page kept of it never reaches the host.
  ASSERT_EQ(m_browser->UnAdviseExternal(&m_external), S_OK);
  EXPECT_EQ(evaluate(u"typeof window.external"), u"undefined");
  // Unadvising also stops the copy the page saved, so a call through it throws instead of reaching
  // the host.
  EXPECT_EQ(evaluate(u"(function(){try{saved.getCookie('kept');return 'called'}catch(e){return 'refused'}})()"),
            u"refused");

  ASSERT_EQ(m_browser->AdviseExternal(&m_external), S_OK);
  EXPECT_EQ(evaluate(u"window.external.getCookie('again')"), u"answered");
  ASSERT_EQ(m_external.calls().size(), 2u);
  EXPECT_EQ(m_external.calls()[0].arguments, std::vector<std::u16string>({u"first"}));
  EXPECT_EQ(m_external.calls()[1].arguments, std::vector<std::u16string>({u"again"}));
  EXPECT_EQ(evaluate(u"String(loads)"), u"1");
  EXPECT_EQ(m_events.linesOf({"DocumentComplete"}).size(), 1u);
}

TEST_F(VPWebBrowserTest, AfterDestroyBrowserTheNextPageHasNoExternalUntilAdvisedAgain) {
  ASSERT_EQ(m_browser->DestroyBrowser(), S_OK);
  // The recreated browser needs its event sink advised again and gets no external object until
  // AdviseExternal.
  ASSERT_EQ(m_browser->CreateBrowser(m_parent), S_OK);
  ASSERT_EQ(m_browser->AdviseSimpleEventSink(&m_events), S_OK);
  IWebBrowser2* control = nullptr;
  ASSERT_EQ(m_browser->QueryControlInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&control)), S_OK);
  m_events.topFrame = control;
  control->Release();
  m_browser->Navigate2(U16(writePage("page.html", "<title>p</title>")).c_str(), 0, nullptr, nullptr, nullptr, 0);
  ASSERT_TRUE(waitForTopDocuments(1));
  EXPECT_EQ(evaluate(u"typeof window.external"), u"undefined");
  ASSERT_EQ(m_browser->AdviseExternal(&m_external), S_OK);
  EXPECT_EQ(evaluate(u"typeof window.external"), u"object");
}

// What the control's window paints along its right and bottom edges that is not the page's
// colour: a scroll bar's pixels.
int BarPixelsInPaint(IVPWebBrowser* browser) {
  // Opaque alpha over the page background #3060c0, so any other colour along the edges counts as
  // scroll bar.
  constexpr QRgb kPageColour = 0xff3060c0;
  HWND window = nullptr;
  browser->GetBrowserWnd(&window);
  return webcontrol_testing::ScrollBarPixels(webcontrol_testing::PaintedImage(window), kPageColour);
}

TEST_F(VPWebBrowserTest, APageShowsScrollBarsOnlyAfterSetScrollBarAndANavigation) {
  const std::string tall = "<html><body style='margin:0;background:#3060c0'>"
                           "<div style='width:3000px;height:3000px'></div></body></html>";
  m_browser->Navigate2(U16(writePage("first.html", tall)).c_str(), 0, nullptr, nullptr, nullptr, 0);
  ASSERT_TRUE(waitForTopDocuments(1));
  EXPECT_EQ(BarPixelsInPaint(m_browser), 0);
  // Equal widths mean that no vertical bar takes space from the page.
  EXPECT_EQ(evaluate(u"document.documentElement.clientWidth == window.innerWidth"), u"true");

  // SetScrollBar changes nothing on the page already shown; only the next navigation brings the
  // bars, and more than 100 such pixels count as a bar.
  ASSERT_EQ(m_browser->SetScrollBar(true), S_OK);
  m_browser->Navigate2(U16(writePage("second.html", tall)).c_str(), 0, nullptr, nullptr, nullptr, 0);
  ASSERT_TRUE(waitForTopDocuments(2));
  EXPECT_GT(BarPixelsInPaint(m_browser), 100);
  EXPECT_EQ(evaluate(u"document.documentElement.clientWidth < window.innerWidth"), u"true");
}

// Runs inside the dialog's modal loop, as a host's timer does.
std::function<void(QDialog&)> g_onDialog;
// The timer fires every 5 ms and returns until a visible modal QDialog is active. It is killed
// before g_onDialog runs, so the action runs once even while that action pumps messages.
void LookForDialog(HWND, UINT, UINT_PTR timer, DWORD) {
  auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
  if (dialog == nullptr || !dialog->isVisible()) return;
  KillTimer(nullptr, timer);
  g_onDialog(*dialog);
}

// ExecuteScript blocks inside the confirm dialog's modal loop; the timer fires within that loop
// and destroys the browser, which must close the dialog as Rejected and end the script before its
// getCookie call.
TEST_F(VPWebBrowserTest, AHostMayDestroyTheBrowserWhileADialogShows) {
  m_browser->Navigate2(U16(writePage("page.html", "<title>p</title>")).c_str(), 0, nullptr, nullptr, nullptr, 0);
  ASSERT_TRUE(waitForTopDocuments(1));
  int result = -1;
  g_onDialog = [&](QDialog& dialog) {
    QObject::connect(&dialog, &QDialog::finished, [&](int ended) { result = ended; });
    EXPECT_EQ(m_browser->DestroyBrowser(), S_OK);
    if (dialog.isVisible()) {
      ADD_FAILURE() << "the dialog outlived its browser";
      dialog.reject();
    }
  };
  SetTimer(nullptr, 0, 5, &LookForDialog);
  // The page's script waits in its dialog until the host destroys the browser.
  m_browser->ExecuteScript(u"confirm('Destroy me?'); window.external.getCookie('after');");
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(m_external.calls().empty());
  // The pointer is cleared once released so nothing later uses it, and pending messages run so
  // that any deferred freeing is finished before the next browser is made.
  m_browser->Release();
  m_browser = nullptr;
  webpane_testing::PumpPendingMessages();

  // Another browser works as ever.
  m_browser = VPWebBrowser::Create(false);
  ASSERT_EQ(m_browser->CreateBrowser(m_parent), S_OK);
  ASSERT_EQ(m_browser->AdviseSimpleEventSink(&m_events), S_OK);
  // The clear stops the first page's DocumentComplete from satisfying the wait for the new
  // browser.
  m_events.clear();
  m_browser->Navigate2(U16(writePage("next.html", "<title>next</title>")).c_str(), 0, nullptr, nullptr, nullptr, 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return !m_events.linesOf({"DocumentComplete"}).empty(); }));
  EXPECT_EQ(evaluate(u"document.title"), u"next");
}

}  // namespace
