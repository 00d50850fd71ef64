// A host stops, closes or releases the control from inside the calls the control makes into it,
// or drops its last reference on another thread.

#include <gtest/gtest.h>

#include <future>
#include <string>

#include "com/ClassRegistry.h"
#include "com/ConnectionPoint.h"
#include "com/OleControl.h"
#include "support/ControlFixture.h"
#include "support/CountingDispatch.h"
#include "support/EventLog.h"
#include "support/PagePump.h"
#include "testing/LoopbackHttpServer.h"

namespace {

using webcontrol_testing::ControlFixture;
using webcontrol_testing::LoggedEvent;
using webcontrol_testing::PumpPending;
using webcontrol_testing::PumpUntil;

class LettingGoTest : public ControlFixture {
 protected:
  // Every test loads /page.html from this loopback server, so it is served before any test
  // navigates.
  void SetUp() override {
    ControlFixture::SetUp();
    m_server.serveFile("/page.html", "<title>Page</title><p>page</p>");
  }

  std::string url(const std::string& path) const { return m_server.baseUrl() + path; }

  ks_testing::LoopbackHttpServer m_server;
};

TEST_F(LettingGoTest, ALoadStoppedFromInsideItsProgressEndsAndThePageGoesOn) {
  bool stopped = false;
  // The sink callback runs inside the control's own event firing, so Stop here is re-entrant.
  m_events.onEvent = [&](const LoggedEvent& event) {
    // The stopped flag makes Stop run only on the first ProgressChange, because later progress
    // events of the stopped load must not stop it again.
    if (stopped || event.name != "ProgressChange") return;
    stopped = true;
    EXPECT_EQ(m_browser->Stop(), S_OK);
  };
  ASSERT_EQ(navigate(url("/page.html")), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return stopped; }));
  EXPECT_TRUE(PumpUntil([&] { return m_events.count("DownloadComplete") == 1; })) << "the load ended";

  // The handler is removed and the log cleared so the second load runs unhindered and its events
  // are counted alone.
  m_events.onEvent = nullptr;
  m_events.clear();
  ASSERT_EQ(navigate(url("/page.html")), S_OK);
  EXPECT_TRUE(waitForTopDocuments(1)) << "and the page loads again";
}

TEST_F(LettingGoTest, ASinkMayCloseAndReleaseTheControlOnTheFirstOfTheNewWindowEvents) {
  m_server.serveFile("/opener.html", "<title>Opener</title>");
  ASSERT_EQ(navigate(url("/opener.html")), S_OK);
  ASSERT_TRUE(waitForTopDocuments(1));
  m_events.onEvent = [&](const LoggedEvent& event) {
    // Once m_browser is null the control is already closed and released, so later NewWindow2 calls
    // do nothing.
    if (event.name != "NewWindow2" || m_browser == nullptr) return;
    IOleObject* ole = nullptr;
    ASSERT_EQ(m_browser->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&ole)), S_OK);
    ole->Close(OLECLOSE_NOSAVE);
    ole->Release();
    // m_browser is nulled before the release, so the fixture does not release it again and the
    // PumpUntil below sees it gone.
    std::exchange(m_browser, nullptr)->Release();  // the last outside reference
  };
  run("window.open('/popup.html');");
  ASSERT_TRUE(PumpUntil([&] { return m_browser == nullptr; }));
  // Runs whatever the control had queued, so a NewWindow3 still to come would be counted before
  // the check.
  PumpPending();
  EXPECT_EQ(m_events.count("NewWindow3"), 0) << "closed: no sink is left for the second event";
}

TEST_F(LettingGoTest, ALastReleaseOnAnotherThreadDestroysTheControlOnItsOwnThread) {
  CLSID clsid {};
  ASSERT_EQ(CLSIDFromProgID(u"Shell.Explorer", &clsid), S_OK);
  IConnectionPointContainer* control = nullptr;
  // The control is created directly rather than through the fixture, so this test holds its only
  // outside reference.
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IConnectionPointContainer,
                             reinterpret_cast<void**>(&control)),
            S_OK);
  IConnectionPoint* point = nullptr;
  ASSERT_EQ(control->FindConnectionPoint(DIID_DWebBrowserEvents2, &point), S_OK);
  com_testing::CountingDispatch sink;  // counts its references: it tells when the control lets go of it
  DWORD cookie = 0;
  ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);
  // Only the point is released. The control keeps the advised sink until it is destroyed.
  point->Release();

  // get() waits until the other thread's Release has returned, so the check below sees its effect.
  std::async(std::launch::async, [control] { control->Release(); }).get();
  EXPECT_EQ(sink.references(), 2u) << "still advised: the control lives until its thread gets to it";
  // PumpUntil runs this thread's messages, and the control is destroyed while they run, dropping
  // the sink's second reference.
  EXPECT_TRUE(PumpUntil([&] { return sink.references() == 1; })) << "destroyed here, letting go of its sink";
}

}  // namespace
