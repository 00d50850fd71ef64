// A host lets go of the browser from inside a call the browser makes into it: it destroys the
// browser and drops the last reference in an event handler or in a page-script call, or drops the
// reference alone and runs a message loop of its own in the call that comes next. The browser, its
// sink and its page live on until control is back in the event loop, out of every call; then they
// are freed, and the next browser works.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>

#include "kernel/TextConversion.h"
#include "support/BrowserFixture.h"
#include "support/MessagePump.h"
#include "testing/LoopbackHttpServer.h"
#include "webcontrol/WebBrowser2.h"

namespace {

using webpane_testing::BrowserFixture;
using webpane_testing::PumpMessagesUntil;
using webpane_testing::PumpPendingMessages;
using webpane_testing::RecordingBrowserEvents;

std::u16string U16(const std::string& text) { return winport::Utf8ToUtf16(text); }

// Where the host lets go, and what brings that call about.
struct LettingGoCase {
  const char* call;  // an event of IWebBrowserEvent, or "window.external" for a page-script call
  const char* page;  // the page the browser goes to
  bool hideAfterLoad = false;  // the host hides the browser once the page is shown
};

std::ostream& operator<<(std::ostream& out, const LettingGoCase& c) { return out << c.call; }

constexpr char kPage[] = "/page.html";
constexpr char kOpener[] = "/opener.html";
constexpr char kMissing[] = "/missing.html";
constexpr char kCaller[] = "/caller.html";

const LettingGoCase kCases[] = {
  {"BeforeNavigate2", kPage},     {"DownloadBegin", kPage},      {"NavigateComplete2", kPage},
  {"CommandStateChange", kPage},  {"TitleChange", kPage},        {"StatusTextChange", kPage},
  {"ProgressChange", kPage},      {"DownloadComplete", kPage},   {"DocumentComplete", kPage},
  {"NavigateError", kMissing},    {"NewWindow2", kOpener},       {"NewWindow3", kOpener},
  {"OnVisible", kPage, true},     {"window.external", kCaller},
};

// Where the host drops its last reference (without DestroyBrowser), and the call into it that
// follows at once, in which it runs a message loop of its own (a window for the new page, a
// message box).
struct ReleaseThenLoopCase {
  const char* releaseIn;  // an event, or "window.external"
  const char* loopIn;
  const char* page;
};

std::ostream& operator<<(std::ostream& out, const ReleaseThenLoopCase& c) {
  return out << c.releaseIn << " then " << c.loopIn;
}

const ReleaseThenLoopCase kBackToBack[] = {
  {"NewWindow2", "NewWindow3", kOpener},
  {"BeforeNavigate2", "DownloadBegin", kPage},
  {"NavigateComplete2", "CommandStateChange", kPage},
  {"DownloadComplete", "DocumentComplete", kPage},
  {"window.external", "window.external", kCaller},
};

std::string EventName(const std::string& line) { return line.substr(0, line.find(' ')); }

std::string CaseName(const std::string& call) { return call == "window.external" ? "ExternalCall" : call; }

class LettingGoFixture : public BrowserFixture {
 protected:
  void SetUp() override {
    BrowserFixture::SetUp();
    m_server.serveFile(kPage, "<title>Titled</title><script>window.status = 'busy';</script><p>page</p>");
    m_server.serveFile(kOpener, "<title>Opener</title><script>window.open('/popup.html');</script>");
    m_server.serveFile(kCaller, "<title>Caller</title>"
                                "<script>window.onload = function () {"
                                "  try { window.external.webLog('first'); window.external.webLog('second'); }"
                                "  catch (e) {} };</script>");
  }

  std::u16string url(const char* path) const { return U16(m_server.baseUrl() + path); }

  // Once the host has let go: a second browser in the same window loads a page.
  void expectTheNextBrowserWorks() {
    RecordingBrowserEvents events;
    IVPWebBrowser* next = VPWebBrowser::Create(false);
    ASSERT_EQ(next->CreateBrowser(m_parent), S_OK);
    ASSERT_EQ(next->AdviseSimpleEventSink(&events), S_OK);
    ASSERT_EQ(next->Navigate2(url(kPage).c_str(), 0, nullptr, nullptr, nullptr, 0), S_OK);
    EXPECT_TRUE(PumpMessagesUntil([&] { return !events.linesOf({"DocumentComplete"}).empty(); }));
    next->UnAdviseSimpleEventSink();
    next->DestroyBrowser();
    next->Release();
  }

  ks_testing::LoopbackHttpServer m_server;
};

class VPWebBrowserLettingGoTest : public LettingGoFixture, public testing::WithParamInterface<LettingGoCase> {
 protected:
  // Destroys the browser and drops the last reference, once; notes whether the host's objects
  // were still held when the release returned.
  void letGo() {
    if (m_browser == nullptr) return;
    IVPWebBrowser* browser = std::exchange(m_browser, nullptr);
    browser->DestroyBrowser();
    browser->Release();
    m_heldAfterRelease = m_events.references() > 1 && m_external.references() > 1;
  }

  bool m_heldAfterRelease = false;
};

TEST_P(VPWebBrowserLettingGoTest, TheBrowserGoesOnceTheCallIsOverAndTheNextOneWorks) {
  const LettingGoCase& letGoIn = GetParam();
  const std::string call = letGoIn.call;
  m_events.onEvent = [&](const std::string& line) {
    if (EventName(line) == call) letGo();
  };
  m_external.onCall = [&](const webpane_testing::HostCall&) {
    if (call == "window.external") letGo();
  };
  ASSERT_EQ(m_browser->Navigate2(url(letGoIn.page).c_str(), 0, nullptr, nullptr, nullptr, 0), S_OK);
  if (letGoIn.hideAfterLoad) {
    ASSERT_TRUE(waitForTopDocuments(1));
    m_browser->SetVisible(false);
  }
  ASSERT_TRUE(PumpMessagesUntil([&] { return m_browser == nullptr; })) << "the host never let go";
  EXPECT_TRUE(m_heldAfterRelease) << "the browser lived on to the end of the call";
  EXPECT_TRUE(PumpMessagesUntil([&] { return m_events.references() == 1 && m_external.references() == 1; }))
    << "freed back in the event loop, letting go of the host's objects";
  expectTheNextBrowserWorks();
}

INSTANTIATE_TEST_SUITE_P(EveryCall, VPWebBrowserLettingGoTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<LettingGoCase>& info) { return CaseName(info.param.call); });

class VPWebBrowserReleaseThenLoopTest : public LettingGoFixture,
                                        public testing::WithParamInterface<ReleaseThenLoopCase> {};

TEST_P(VPWebBrowserReleaseThenLoopTest, AHostsLoopInTheNextCallFreesNothingUntilThatCallIsOver) {
  const ReleaseThenLoopCase& c = GetParam();
  std::string loopedIn;
  bool heldThroughLoop = false;
  const auto hostCall = [&](const std::string& call) {
    if (m_browser != nullptr) {
      if (call == c.releaseIn) std::exchange(m_browser, nullptr)->Release();
      return;
    }
    if (!loopedIn.empty()) return;
    loopedIn = call;
    const ULONG events = m_events.references();
    const ULONG external = m_external.references();
    // The deletion the end of the last call posted is waiting here.
    PumpPendingMessages();
    heldThroughLoop = m_events.references() == events && m_external.references() == external;
  };
  m_events.onEvent = [&](const std::string& line) { hostCall(EventName(line)); };
  m_external.onCall = [&](const webpane_testing::HostCall&) { hostCall("window.external"); };
  ASSERT_EQ(m_browser->Navigate2(url(c.page).c_str(), 0, nullptr, nullptr, nullptr, 0), S_OK);
  ASSERT_TRUE(PumpMessagesUntil([&] { return m_browser == nullptr; })) << "the host never let go";
  EXPECT_TRUE(PumpMessagesUntil([&] { return m_events.references() == 1 && m_external.references() == 1; }))
    << "freed back in the event loop, letting go of the host's objects";
  EXPECT_EQ(loopedIn, c.loopIn);
  EXPECT_TRUE(heldThroughLoop) << "nothing of the browser was freed inside the call that ran the loop";
  expectTheNextBrowserWorks();
}

INSTANTIATE_TEST_SUITE_P(BackToBack, VPWebBrowserReleaseThenLoopTest, testing::ValuesIn(kBackToBack),
                         [](const testing::TestParamInfo<ReleaseThenLoopCase>& info) {
                           return CaseName(info.param.releaseIn) + "Then" + CaseName(info.param.loopIn);
                         });

class VPWebBrowserReleasedObjectTest : public BrowserFixture {};

// The host drops the browser object in a page-script call without destroying the browser: the
// page's next call still reaches the external object, with no browser.
TEST_F(VPWebBrowserReleasedObjectTest, AnExternalCallAfterTheBrowserObjectIsReleasedPassesNoBrowser) {
  ks_testing::LoopbackHttpServer server;
  server.serveFile(kCaller, "<script>window.onload = function () {"
                            "  window.external.webLog('first'); window.external.webLog('second'); };</script>");
  m_external.onCall = [&](const webpane_testing::HostCall&) {
    if (m_browser != nullptr) std::exchange(m_browser, nullptr)->Release();
  };
  const IVPWebBrowser* const browser = m_browser;
  m_browser->Navigate2(U16(server.baseUrl() + kCaller).c_str(), 0, nullptr, nullptr, nullptr, 0);
  ASSERT_TRUE(PumpMessagesUntil([&] { return m_external.calls().size() == 2; }));
  EXPECT_EQ(m_external.calls()[0].browser, browser);
  EXPECT_EQ(m_external.calls()[1].browser, nullptr);
  EXPECT_TRUE(PumpMessagesUntil([&] { return m_events.references() == 1 && m_external.references() == 1; }));
}

}  // namespace
