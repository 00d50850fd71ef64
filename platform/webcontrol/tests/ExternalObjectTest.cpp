/*
 * Tests how the control exposes the host's own dispatch object to page script as window.external,
 * and when it withholds it or refuses calls through it. SetUp gives the control the member names
 * to expose and points the fake container's external answer at m_external, which records every
 * lookup and call and replies with its set answer and outcome. Each test navigates, runs script
 * through evaluate or run, and then checks what m_external recorded and which warnings
 * WarningCapture caught. refreshExternal changes the container's answer and tells the control to
 * ask again, and allow writes the file of trusted origins that the redirect tests depend on.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/ControlFixture.h"
#include "support/PagePump.h"
#include "support/WarningCapture.h"
#include "com/OleControl.h"
#include "testing/LoopbackHttpServer.h"
#include "webcontrol/WebExternalMembers.h"

namespace {

using webcontrol_testing::ControlFixture;
using webcontrol_testing::PumpUntil;

// Calls getCookie inside a try and reports how it ended, telling a real Error apart from any other
// thrown value, so a failure is shown to reach the page as an Error whose message carries the
// HRESULT.
const char kCatchCall[] =
  "(function () { try { return 'returned ' + window.external.getCookie('a'); }"
  " catch (e) { return (e instanceof Error ? 'Error: ' : 'thrown: ') + e.message; } })()";

class ExternalObjectTest : public ControlFixture {
 protected:
  // Only the listed names become members of window.external, and a page sees "notListed" as
  // undefined. The names and the container's external answer are both set before any test
  // navigates, so the first document already finds them.
  void SetUp() override {
    ControlFixture::SetUp();
    IWebExternalMembers* members = nullptr;
    ASSERT_EQ(m_browser->QueryInterface(IID_IWebExternalMembers, reinterpret_cast<void**>(&members)), S_OK);
    const LPCOLESTR names[] = {u"getCookie", u"openUrl"};
    members->SetExternalMembers(names, 2);
    members->Release();
    m_container.external = &m_external;
  }

  // The page's view of window.external in the top frame.
  std::string externalType() { return evaluate("typeof window.external"); }

  // The host's answer to GetExternal changed: the control is told so.
  void refreshExternal(IDispatch* external) {
    // The container's answer is set before RefreshExternal, because the control asks the container
    // for its object again during the refresh and would otherwise get the old one.
    m_container.external = external;
    IWebExternalMembers* members = nullptr;
    ASSERT_EQ(m_browser->QueryInterface(IID_IWebExternalMembers, reinterpret_cast<void**>(&members)), S_OK);
    EXPECT_EQ(members->RefreshExternal(), S_OK);
    members->Release();
  }

  // Writes a file under the test's home directory with a comment line, a blank line and a trailing
  // comment around the origin. The redirect test passes only if the control reads the origin past
  // that surrounding text.
  void allow(const std::string& origin) {
    const std::filesystem::path file = m_home.path() / ".config/webpane/allowed-origins";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "# origins the user trusts\n\n" << origin << "  # a test server\n";
  }
};

TEST_F(ExternalObjectTest, PageScriptReachesTheHostWithStringsAndGetsItsAnswer) {
  navigate(writePage("page.html", "<title>page</title>"));
  ASSERT_TRUE(waitForTopDocuments(1));
  // A non-ASCII answer checks that the returned string crosses back to the page intact.
  m_external.answer = u"cookie=1; 值";
  EXPECT_EQ(evaluate("window.external.getCookie('a', 'b')"), "cookie=1; 值");
  ASSERT_EQ(m_external.calls.size(), 1u);
  EXPECT_EQ(m_external.calls[0].id, 770);
  // The fake records string arguments with an "s:" prefix and keeps them in the page's order.
  EXPECT_EQ(m_external.calls[0].arguments, std::vector<std::string>({"s:a", "s:b"}));
  EXPECT_TRUE(m_external.calls[0].hadResult);
  EXPECT_EQ(evaluate("window.external.getCookie()"), "cookie=1; 值");
  EXPECT_EQ(m_external.lookUps, std::vector<std::string>({"getCookie"}));  // once per document
  // The listed member is a function even before any call to it, and an unlisted name stays
  // undefined rather than reaching the host.
  EXPECT_EQ(evaluate("typeof window.external.openUrl + ' ' + typeof window.external.notListed"), "function undefined");
}

TEST_F(ExternalObjectTest, OtherValuesArriveAsNonStringsAndFailuresThrowErrors) {
  navigate(writePage("page.html", "<title>page</title>"));
  ASSERT_TRUE(waitForTopDocuments(1));
  evaluate("window.external.getCookie('a', 2, null, true, undefined, {})");
  ASSERT_EQ(m_external.calls.size(), 1u);
  // Only the string keeps its "s:" form. The number, null, true, undefined and the object are
  // recorded by their VARIANT type number, so the control does not turn them into text.
  EXPECT_EQ(m_external.calls[0].arguments,
            std::vector<std::string>({"s:a", "vt5", "vt1", "vt11", "vt0", "vt9"}));
  // Whatever failure the host's Invoke returns becomes the thrown Error, with the HRESULT in hex.
  // DISP_E_TYPEMISMATCH appears as 0x80020005.
  m_external.outcome = DISP_E_TYPEMISMATCH;
  EXPECT_EQ(evaluate(kCatchCall), "Error: window.external.getCookie failed (0x80020005)");
  m_external.outcome = S_OK;
  // The fake now fails the lookup of openUrl, and that failure is reported through the same
  // message form, with the lookup's HRESULT.
  m_external.unknown = {"openUrl"};
  EXPECT_EQ(evaluate("(function(){try{window.external.openUrl('x');return 'no'}catch(e){return e.message}})()"),
            "window.external.openUrl failed (0x80020006)");
}

TEST_F(ExternalObjectTest, NoExpandoOutlivesANavigationAndEachDocumentLooksUpAgain) {
  navigate(writePage("one.html", "<title>one</title>"));
  ASSERT_TRUE(waitForTopDocuments(1));
  // Adds an expando property to window.external. The next navigation must not carry it over.
  evaluate("window.external.mark = 'kept?'");
  EXPECT_EQ(evaluate("window.external.mark"), "kept?");
  evaluate("window.external.getCookie()");
  navigate(writePage("two.html", "<title>two</title>"));
  ASSERT_TRUE(waitForTopDocuments(2));
  EXPECT_EQ(evaluate("typeof window.external.mark"), "undefined");
  evaluate("window.external.getCookie()");
  // Each document builds its own window.external, so each looks getCookie up once, and two
  // documents give two lookups.
  EXPECT_EQ(m_external.lookUps, std::vector<std::string>({"getCookie", "getCookie"}));
}

TEST_F(ExternalObjectTest, OtherFramesGetNothing) {
  ks_testing::LoopbackHttpServer host;
  ks_testing::LoopbackHttpServer other;
  // Both inner pages post what they see to their parent. One comes from the host's origin and one
  // from another origin, so neither same-origin nor cross-origin frames get the object.
  const std::string report = "<script>parent.postMessage(typeof window.external, '*');</script>";
  other.serveFile("/inner.html", report);
  host.serveFile("/inner.html", report);
  host.serveFile("/page.html",
                 "<script>var seen = []; addEventListener('message', function (e) { seen.push(e.data); });</script>"
                 "<iframe src='/inner.html'></iframe><iframe src='" + other.baseUrl() + "/inner.html'></iframe>");
  navigate(host.baseUrl() + "/page.html");
  ASSERT_TRUE(waitForTopDocuments(1));
  // Waits until both frames have reported, since they load and post at their own pace.
  ASSERT_TRUE(PumpUntil([&] { return evaluate("seen.length") == "2"; }));
  EXPECT_EQ(evaluate("seen.join()"), "undefined,undefined");
  EXPECT_EQ(externalType(), "object");
}

TEST_F(ExternalObjectTest, ALinkToAnotherOriginLeavesTheHostBehind) {
  ks_testing::LoopbackHttpServer host;
  ks_testing::LoopbackHttpServer other;
  other.serveFile("/away.html", "<title>away</title>");
  host.serveFile("/page.html", "<a id='away' href='" + other.baseUrl() + "/away.html'>away</a>");
  navigate(host.baseUrl() + "/page.html");
  ASSERT_TRUE(waitForTopDocuments(1));
  webcontrol_testing::WarningCapture warnings;
  run("document.getElementById('away').click();");
  ASSERT_TRUE(waitForTopDocuments(2));
  EXPECT_EQ(externalType(), "undefined");
  // The warning names the document's URL and is counted exactly once for that document.
  EXPECT_EQ(warnings.count("window.external withheld from " + other.baseUrl() + "/away.html"), 1);
}

TEST_F(ExternalObjectTest, ARedirectReachesTheHostOnlyWhenItsOriginIsListed) {
  ks_testing::LoopbackHttpServer host;
  ks_testing::LoopbackHttpServer other;
  other.serveFile("/landing.html", "<title>landing</title>");
  host.serveRedirect("/jump", other.baseUrl() + "/landing.html");
  navigate(host.baseUrl() + "/jump");
  ASSERT_TRUE(waitForTopDocuments(1));
  // The redirect really lands on the other origin. Because that origin is not yet listed, the page
  // gets no external object even though navigation started at the host.
  EXPECT_EQ(evaluate("location.href"), other.baseUrl() + "/landing.html");
  EXPECT_EQ(externalType(), "undefined");

  // Listing the landing origin is enough: the same redirect now yields a working object, answering
  // with the fake's default answer.
  allow(other.baseUrl());
  navigate(host.baseUrl() + "/jump");
  ASSERT_TRUE(waitForTopDocuments(2));
  EXPECT_EQ(evaluate("window.external.getCookie('x')"), "answer");
  EXPECT_EQ(m_external.calls.size(), 1u);
}

TEST_F(ExternalObjectTest, WithoutTheHostsObjectThereIsNoneAndCallsAreRefused) {
  m_container.external = nullptr;
  navigate(writePage("page.html", "<title>page</title>"));
  ASSERT_TRUE(waitForTopDocuments(1));
  EXPECT_EQ(externalType(), "undefined");

  m_container.external = &m_external;
  navigate(writePage("again.html", "<title>again</title>"));
  ASSERT_TRUE(waitForTopDocuments(2));
  EXPECT_EQ(externalType(), "object");
  m_container.external = nullptr;  // the host withdraws its object
  webcontrol_testing::WarningCapture warnings;
  // The page still holds window.external from load time, but each call is checked against the
  // container's current answer. With that answer now null, the call throws, m_external is never
  // called, and one warning explains the refusal.
  EXPECT_EQ(evaluate(kCatchCall), "Error: window.external.getCookie failed (0x80070005)");
  EXPECT_TRUE(m_external.calls.empty());
  EXPECT_EQ(warnings.count("window.external.getCookie refused: the host offers no external object now"), 1);
}

TEST_F(ExternalObjectTest, TheBridgeNameIsGoneFromThePage) {
  navigate(writePage("page.html", "<title>page</title>"));
  ASSERT_TRUE(waitForTopDocuments(1));
  // Counts window's own enumerable keys with the prefix, to show the control leaves no helper name
  // where page script can see it.
  EXPECT_EQ(evaluate("Object.keys(window).filter(function (k) { return k.indexOf('__webcontrol') === 0; }).length"),
            "0");
}

TEST_F(ExternalObjectTest, AnObjectOfferedAfterTheLoadReachesTheShownPageWithoutAReload) {
  m_container.external = nullptr;
  navigate(writePage("page.html", "<title>page</title><script>var loadedOnce = 'yes';</script>"));
  ASSERT_TRUE(waitForTopDocuments(1));
  EXPECT_EQ(externalType(), "undefined");

  refreshExternal(&m_external);
  EXPECT_EQ(externalType(), "object");
  EXPECT_EQ(evaluate("window.external.getCookie('late')"), "answer");
  ASSERT_EQ(m_external.calls.size(), 1u);
  EXPECT_EQ(m_external.calls[0].arguments, std::vector<std::string>({"s:late"}));
  // loadedOnce still being set and a single DocumentComplete show the late object was added to the
  // shown document, not through a reload.
  EXPECT_EQ(evaluate("loadedOnce"), "yes");
  EXPECT_EQ(m_events.count("DocumentComplete"), 1);
}

TEST_F(ExternalObjectTest, AWithdrawnObjectIsGoneAndItsSavedReferencesAreRefused) {
  navigate(writePage("page.html", "<title>page</title>"));
  ASSERT_TRUE(waitForTopDocuments(1));
  // Keeps a reference to the object so the test can try calls through it after the object is
  // withdrawn.
  run("var saved = window.external;");

  webcontrol_testing::WarningCapture warnings;
  refreshExternal(nullptr);
  EXPECT_EQ(externalType(), "undefined");
  // The saved reference is refused with a warning that the object was withdrawn, distinct from the
  // wording used when the container simply has none.
  EXPECT_EQ(evaluate("(function(){try{return saved.getCookie('x')}catch(e){return e.message}})()"),
            "window.external.getCookie failed (0x80070005)");
  EXPECT_TRUE(m_external.calls.empty());
  EXPECT_EQ(warnings.count("window.external.getCookie refused: the host withdrew window.external from its document"),
            1);

  // Offered again, the page has it once more; what it saved from before stays refused.
  refreshExternal(&m_external);
  // A fresh window.external works again, and only the new call reaches the host, so the saved old
  // object stays cut off.
  EXPECT_EQ(evaluate("window.external.getCookie('again')"), "answer");
  EXPECT_EQ(evaluate("(function(){try{return saved.getCookie('x')}catch(e){return e.message}})()"),
            "window.external.getCookie failed (0x80070005)");
  ASSERT_EQ(m_external.calls.size(), 1u);
  EXPECT_EQ(m_external.calls[0].arguments, std::vector<std::string>({"s:again"}));
}

TEST_F(ExternalObjectTest, AnObjectOfferedLaterStillKeepsToTheOriginRules) {
  ks_testing::LoopbackHttpServer host;
  ks_testing::LoopbackHttpServer other;
  other.serveFile("/landing.html", "<title>landing</title>");
  host.serveRedirect("/jump", other.baseUrl() + "/landing.html");
  m_container.external = nullptr;
  navigate(host.baseUrl() + "/jump");
  ASSERT_TRUE(waitForTopDocuments(1));

  webcontrol_testing::WarningCapture warnings;
  // Refreshing twice on the same disallowed document still withholds the object, and the
  // withholding warning is logged only once, not once per refresh.
  refreshExternal(&m_external);
  EXPECT_EQ(externalType(), "undefined");
  refreshExternal(&m_external);
  EXPECT_EQ(warnings.count("window.external withheld from " + other.baseUrl() + "/landing.html"), 1);
}

TEST_F(ExternalObjectTest, WhenTheUIHandlerChangesItIsAskedAgainForItsObject) {
  navigate(writePage("page.html", "<title>page</title>"));
  ASSERT_TRUE(waitForTopDocuments(1));
  EXPECT_EQ(externalType(), "object");
  IOleControl* control = nullptr;
  ASSERT_EQ(m_browser->QueryInterface(IID_IOleControl, reinterpret_cast<void**>(&control)), S_OK);
  // The container takes its handler away (as a host does when it destroys its browser).
  m_container.givesHandler = false;
  // DISPID_UNKNOWN makes the control fetch the container's UI handler again, and with it the
  // external object. With no handler, the page loses window.external at once.
  EXPECT_EQ(control->OnAmbientPropertyChange(DISPID_UNKNOWN), S_OK);
  EXPECT_EQ(externalType(), "undefined");
  m_container.givesHandler = true;
  m_container.external = nullptr;
  EXPECT_EQ(control->OnAmbientPropertyChange(DISPID_UNKNOWN), S_OK);
  // A handler that offers no object leaves the page without one. Restoring the object and
  // notifying again brings getCookie back.
  EXPECT_EQ(externalType(), "undefined");
  m_container.external = &m_external;
  EXPECT_EQ(control->OnAmbientPropertyChange(DISPID_UNKNOWN), S_OK);
  control->Release();
  EXPECT_EQ(evaluate("window.external.getCookie()"), "answer");
}

}  // namespace
