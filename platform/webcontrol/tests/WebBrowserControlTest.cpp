/*
 * Drives a WebBrowser control through its COM interfaces inside ControlFixture and checks the
 * DWebBrowserEvents2 events it reports. The tests cover the navigation order for a page with a
 * frame, POST bodies and headers as seen by a loopback server, cancelling from the event log, HTTP
 * and connection errors, history, new windows, services, thread checks and letting go of the
 * control inside an event. Loading runs on the page thread, so most tests navigate and then pump
 * with PumpUntil until the log holds what they expect.
 */
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "com/ClassRegistry.h"
#include "com/OleControl.h"
#include "kernel/TextConversion.h"
#include "support/ControlFixture.h"
#include "support/PagePump.h"
#include "support/WarningCapture.h"
#include "testing/LoopbackHttpServer.h"
#include "user/Window.h"

namespace {

using webcontrol_testing::ControlFixture;
using webcontrol_testing::PumpUntil;

// Events that come as they come; the order tests look at the others.
const std::set<std::string> kChanges = {"ProgressChange", "StatusTextChange", "TitleChange", "CommandStateChange"};

// Builds a BSTR VARIANT that the caller owns and must free with VariantClear, as the POST test
// does.
VARIANT Text(const std::u16string& text) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = winport::AllocBstr(text);
  return value;
}

class WebBrowserControlTest : public ControlFixture {};

TEST_F(WebBrowserControlTest, ReportsANavigationInOrderWithTheTopFrameLast) {
  const std::string inner = writePage("inner.html", "<title>inner</title>inner");
  const std::string page = writePage("page.html", "<title>Page</title><iframe name='side' src='inner.html'></iframe>");
  ASSERT_EQ(navigate(page), S_OK);
  ASSERT_TRUE(waitForTopDocuments(1));
  // The frame's navigation nests inside the top one. The top BeforeNavigate2 and NavigateComplete2
  // come first and the frame's pair follows. DocumentComplete fires for the frame before the top,
  // so the top frame finishes last.
  EXPECT_EQ(m_events.names(kChanges),
            std::vector<std::string>({"BeforeNavigate2", "DownloadBegin", "NavigateComplete2", "BeforeNavigate2",
                                      "NavigateComplete2", "DownloadComplete", "DocumentComplete", "DocumentComplete"}));
  const auto before = m_events.named("BeforeNavigate2");
  // Argument 0 tells the top frame from a frame, and argument 1 is the URL.
  EXPECT_EQ(before[0].arguments.at(0), "top");
  EXPECT_EQ(before[0].arguments.at(1), page);
  EXPECT_EQ(before[1].arguments.at(0), "frame");
  EXPECT_EQ(before[1].arguments.at(1), inner);
  EXPECT_EQ(before[1].arguments.at(3), "side");  // the target frame
  const auto complete = m_events.named("DocumentComplete");
  EXPECT_EQ(complete[0].arguments, std::vector<std::string>({"frame", inner}));
  EXPECT_EQ(complete[1].arguments, std::vector<std::string>({"top", page}));
  EXPECT_TRUE(m_events.has("TitleChange", 0, "Page"));

  // Once loading completes, LocationURL gives back the file URL from writePage and Busy has
  // dropped to false.
  BSTR location = nullptr;
  ASSERT_EQ(m_browser->get_LocationURL(&location), S_OK);
  EXPECT_EQ(winport::Utf16ToUtf8(winport::BstrText(location)), page);
  SysFreeString(location);
  VARIANT_BOOL busy = VARIANT_TRUE;
  m_browser->get_Busy(&busy);
  EXPECT_EQ(busy, VARIANT_FALSE);
}

TEST_F(WebBrowserControlTest, HeadersAndPostDataReachTheServerByteForByte) {
  ks_testing::LoopbackHttpServer server;
  server.serveFile("/form", "<title>posted</title>");
  // The length 17 is passed so the bytes after the embedded "\x00" are kept. "name=a&b=" is 9
  // bytes, the four raw bytes make 13, and " end" makes 17.
  const std::string body("name=a&b=\x01\x00\xff\xfe end", 17);
  VARIANT url = Text(winport::Utf8ToUtf16(server.baseUrl() + "/form"));
  VARIANT headers = Text(u"X-Token: a b\tc\r\nContent-Type: application/octet-stream\r\n");
  VARIANT post;
  VariantInit(&post);
  // Navigate2 takes post data as a byte SAFEARRAY, filled here by copying the body into its data
  // block.
  post.vt = VT_ARRAY | VT_UI1;
  post.parray = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(body.size()));
  std::copy(body.begin(), body.end(), static_cast<char*>(post.parray->pvData));
  VARIANT flags;
  VariantInit(&flags);
  flags.vt = VT_I4;
  flags.lVal = 4;
  ASSERT_EQ(m_browser->Navigate2(&url, &flags, nullptr, &post, &headers), S_OK);
  ASSERT_TRUE(waitForTopDocuments(1));
  ASSERT_EQ(server.requestCount(), 1u);
  const ks_testing::RecordedRequest request = server.requests().front();
  EXPECT_EQ(request.method(), "POST");
  EXPECT_EQ(request.body, body);
  // Space and tab inside a header value reach the server unchanged.
  EXPECT_EQ(request.header("X-Token"), "a b\tc");
  EXPECT_EQ(request.header("Content-Type"), "application/octet-stream");
  const auto before = m_events.named("BeforeNavigate2").front().arguments;
  // BeforeNavigate2 gets the flags as decimal text, the post data as "bytes:" followed by the raw
  // body, and the headers exactly as passed.
  EXPECT_EQ(before.at(2), "4");
  EXPECT_EQ(before.at(4), "bytes:" + body);
  EXPECT_EQ(before.at(5), "X-Token: a b\tc\r\nContent-Type: application/octet-stream\r\n");
  // Frees the BSTRs and the SAFEARRAY; flags holds no allocation.
  for (VARIANT* value : {&url, &headers, &post}) VariantClear(value);
}

TEST_F(WebBrowserControlTest, CancellingBeforeNavigate2LoadsNothing) {
  ks_testing::LoopbackHttpServer server;
  server.serveFile("/a.html", "a");
  // Setting the cancel out-value on BeforeNavigate2 stops the navigation before any request. Only
  // that one event is logged and the server sees nothing.
  m_events.cancelled = {"BeforeNavigate2"};
  ASSERT_EQ(navigate(server.baseUrl() + "/a.html"), S_OK);
  // Pending work is pumped first, so any event or request that followed the cancel would already
  // be in the log and on the server.
  webcontrol_testing::PumpPending();
  ASSERT_TRUE(PumpUntil([&] { return m_events.count("BeforeNavigate2") == 1; }));
  EXPECT_EQ(m_events.names(kChanges), std::vector<std::string>({"BeforeNavigate2"}));
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(WebBrowserControlTest, AnHttpErrorComesBeforeTheDocumentAndItsCancelStopsTheLoad) {
  ks_testing::LoopbackHttpServer server;
  server.serveFile("/here.html", "here");  // every other path answers 404
  const std::string missing = server.baseUrl() + "/missing.html";
  ASSERT_EQ(navigate(missing), S_OK);
  ASSERT_TRUE(waitForTopDocuments(1));
  // NavigateError comes after DownloadBegin and before NavigateComplete2. Left uncancelled, the
  // 404 page still loads and completes.
  EXPECT_EQ(m_events.names(kChanges),
            std::vector<std::string>({"BeforeNavigate2", "DownloadBegin", "NavigateError", "NavigateComplete2",
                                      "DownloadComplete", "DocumentComplete"}));
  // The status code reaches the event as the text "404".
  EXPECT_EQ(m_events.named("NavigateError").front().arguments,
            std::vector<std::string>({"top", missing, "empty", "404", "cancel"}));

  // Clears the log so the second navigation's events are checked on their own.
  m_events.clear();
  m_events.cancelled = {"NavigateError"};
  ASSERT_EQ(navigate(server.baseUrl() + "/also-missing.html"), S_OK);
  // With NavigateError cancelled, neither NavigateComplete2 nor DocumentComplete comes, so the
  // wait is for DownloadComplete rather than a top document.
  ASSERT_TRUE(PumpUntil([&] { return m_events.count("DownloadComplete") == 1; }));
  EXPECT_EQ(m_events.names(kChanges),
            std::vector<std::string>({"BeforeNavigate2", "DownloadBegin", "NavigateError", "DownloadComplete"}));
}

TEST_F(WebBrowserControlTest, AFailedLoadReportsTheDownloadFailure) {
  std::string refused;
  {
    ks_testing::LoopbackHttpServer gone;  // its port is closed once it is destroyed
    refused = gone.baseUrl() + "/nothing.html";
  }
  // Nothing listens on that port any more, so the load fails without any HTTP response.
  ASSERT_EQ(navigate(refused), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return m_events.count("DownloadComplete") == 1; }));
  ASSERT_EQ(m_events.count("NavigateError"), 1);
  // The status is compared as a signed LONG in decimal. Cast to LONG, a value with its top bit set
  // prints as a negative number.
  EXPECT_EQ(m_events.named("NavigateError").front().arguments.at(3), std::to_string(static_cast<LONG>(0x800C0008)));
  // Index 2 puts the error right after BeforeNavigate2 and DownloadBegin.
  EXPECT_EQ(m_events.names(kChanges)[2], "NavigateError");
}

TEST_F(WebBrowserControlTest, HistoryGoesBackAndForwardAndIsReported) {
  const std::string first = writePage("first.html", "<title>first</title>");
  const std::string second = writePage("second.html", "<title>second</title>");
  // With no history yet, GoBack fails with E_FAIL.
  EXPECT_EQ(m_browser->GoBack(), E_FAIL);
  navigate(first);
  ASSERT_TRUE(waitForTopDocuments(1));
  navigate(second);
  ASSERT_TRUE(waitForTopDocuments(2));
  // After the second page loads, command state events carry command "2" and "true", and the last
  // one is exactly that pair.
  EXPECT_TRUE(m_events.has("CommandStateChange", 0, "2") && m_events.has("CommandStateChange", 1, "true"));
  const auto commands = m_events.named("CommandStateChange");
  EXPECT_EQ(commands.back().arguments, std::vector<std::string>({"2", "true"}));

  // GoBack completes asynchronously. The title and the command state are polled until the first
  // page is back and command 2 is reported as "false".
  ASSERT_EQ(m_browser->GoBack(), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return evaluate("document.title") == "first"; }));
  ASSERT_TRUE(PumpUntil([&] {
    const auto all = m_events.named("CommandStateChange");
    return !all.empty() && all.back().arguments == std::vector<std::string>({"2", "false"});
  }));
  EXPECT_TRUE(m_events.has("CommandStateChange", 0, "1"));  // forward became possible
  ASSERT_EQ(m_browser->GoForward(), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return evaluate("document.title") == "second"; }));
}

TEST_F(WebBrowserControlTest, NewWindowsAreReportedAndNeverOpened) {
  ks_testing::LoopbackHttpServer server;
  server.serveFile("/opener.html",
                   "<a id='blank' href='/target.html' target='_blank'>x</a>"
                   "<script>function openOne() { window.open('/popup.html'); }</script>");
  navigate(server.baseUrl() + "/opener.html");
  ASSERT_TRUE(waitForTopDocuments(1));
  // Both window.open and a target=_blank link give a NewWindow2 followed by a NewWindow3, in the
  // order they were triggered.
  run("openOne();");
  run("document.getElementById('blank').click();");
  ASSERT_TRUE(PumpUntil([&] { return m_events.count("NewWindow3") == 2; }));
  // With progress and navigation events left out, only the new-window pairs remain, so neither
  // request led to a navigation.
  EXPECT_EQ(m_events.names({"ProgressChange", "StatusTextChange", "TitleChange", "CommandStateChange",
                            "BeforeNavigate2", "DownloadBegin", "NavigateComplete2", "DownloadComplete",
                            "DocumentComplete"}),
            std::vector<std::string>({"NewWindow2", "NewWindow3", "NewWindow2", "NewWindow3"}));
  const auto windows = m_events.named("NewWindow3");
  // Argument 3 is the opener page's URL. Argument 4 is the URL the new window asked for, resolved
  // against the opener.
  EXPECT_EQ(windows[0].arguments.at(3), server.baseUrl() + "/opener.html");
  EXPECT_EQ(windows[0].arguments.at(4), server.baseUrl() + "/popup.html");
  EXPECT_EQ(windows[1].arguments.at(4), server.baseUrl() + "/target.html");
  // Pumping first lets any stray fetch reach the server before its requests are checked.
  webcontrol_testing::PumpPending();
  // Nothing was fetched for the windows that never opened.
  for (const auto& request : server.requests()) EXPECT_EQ(request.target(), "/opener.html");
}

TEST_F(WebBrowserControlTest, TheControlAnswersItsWindowThroughItsServices) {
  IServiceProvider* services = nullptr;
  // The window comes from IServiceProvider under SID_SWebBrowserApp. It is the control's own
  // window, a child of the fixture's parent, and context help is not implemented.
  ASSERT_EQ(m_browser->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(&services)), S_OK);
  IOleWindow* window = nullptr;
  ASSERT_EQ(services->QueryService(SID_SWebBrowserApp, IID_IOleWindow, reinterpret_cast<void**>(&window)), S_OK);
  HWND own = nullptr;
  EXPECT_EQ(window->GetWindow(&own), S_OK);
  EXPECT_TRUE(IsWindow(own));
  EXPECT_EQ(GetParent(own), m_parent);
  EXPECT_EQ(window->ContextSensitiveHelp(TRUE), E_NOTIMPL);
  window->Release();
  services->Release();
}

TEST_F(WebBrowserControlTest, CallsFromAnotherThreadAreRefused) {
  // launch::async runs the calls on a new thread and get() waits for them. Each of the four calls,
  // getters and setters alike, must return RPC_E_WRONG_THREAD.
  const auto results = std::async(std::launch::async, [&] {
    BSTR url = nullptr;
    IDispatch* document = nullptr;
    return std::vector<HRESULT>({m_browser->get_LocationURL(&url), m_browser->get_Document(&document),
                                 m_browser->Stop(), m_browser->put_Visible(VARIANT_FALSE)});
  }).get();
  for (HRESULT result : results) EXPECT_EQ(result, RPC_E_WRONG_THREAD);
}

TEST_F(WebBrowserControlTest, NoControlIsMadeOffThePageThread) {
  webcontrol_testing::WarningCapture warnings;
  const HRESULT result = std::async(std::launch::async, [] {
    CLSID clsid {};
    CLSIDFromProgID(u"Shell.Explorer", &clsid);
    // object starts pointing at clsid rather than null, so the result is S_OK unless creation
    // writes null into it. E_FAIL therefore means both a failed creation and a null out pointer,
    // and exactly one warning must be logged.
    void* object = &clsid;
    const HRESULT made = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IWebBrowser2, &object);
    return object == nullptr ? made : S_OK;
  }).get();
  EXPECT_EQ(result, E_FAIL);
  EXPECT_EQ(warnings.count("webcontrol: a page lives only on the thread of the process's QApplication"), 1);
}

TEST_F(WebBrowserControlTest, AHostMayLetGoOfTheControlInsideAnEvent) {
  const std::string page = writePage("page.html", "<title>t</title>");
  bool released = false;
  // On the first DocumentComplete the handler closes the control and drops the fixture's
  // reference. The released flag keeps it from doing so twice.
  m_events.onEvent = [&](const webcontrol_testing::LoggedEvent& event) {
    if (event.name != "DocumentComplete" || released) return;
    released = true;
    IOleObject* ole = nullptr;
    m_browser->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&ole));
    ole->Close(OLECLOSE_NOSAVE);
    ole->Release();
    // exchange leaves m_browser null, so TearDown skips the close and release already done here.
    std::exchange(m_browser, nullptr)->Release();
  };
  navigate(page);
  ASSERT_TRUE(PumpUntil([&] { return released; }));
  // Pending work runs after the control is gone, and the log must still hold a single
  // DocumentComplete.
  webcontrol_testing::PumpPending();
  EXPECT_EQ(m_events.count("DocumentComplete"), 1);
}

TEST_F(WebBrowserControlTest, VisibilityChangesAreReported) {
  VARIANT_BOOL visible = VARIANT_FALSE;
  m_browser->get_Visible(&visible);
  EXPECT_EQ(visible, VARIANT_TRUE);
  // Setting the same value twice yields one OnVisible, since only a change is reported, and it is
  // the only event logged.
  m_browser->put_Visible(VARIANT_FALSE);
  m_browser->put_Visible(VARIANT_FALSE);
  m_browser->get_Visible(&visible);
  EXPECT_EQ(visible, VARIANT_FALSE);
  EXPECT_EQ(m_events.names(), std::vector<std::string>({"OnVisible"}));
}

}  // namespace
