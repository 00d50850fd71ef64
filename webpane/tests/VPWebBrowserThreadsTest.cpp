// A browser without own thread called from a worker thread: the calls reach the browser's thread
// (this one, which pumps its messages meanwhile), posted or waited for, as an own-thread browser's
// calls reach thread 1.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "kernel/TextConversion.h"
#include "stringarg/VPStringArgW.h"
#include "support/BrowserFixture.h"
#include "support/MessagePump.h"
#include "user/Window.h"
#include "webcontrol/WebBrowser2.h"

namespace {

using webpane_testing::BrowserFixture;
using webpane_testing::PumpMessagesUntil;
using webpane_testing::PumpPendingMessages;

// The result a waited call gives when the browser's thread does not get to run it in time.
const HRESULT kTimedOut = HRESULT_FROM_WIN32(ERROR_TIMEOUT);

// The browser's calls take and give UTF-16, while the test builds its URLs as UTF-8.
std::u16string U16(const std::string& text) { return winport::Utf8ToUtf16(text); }

class VPWebBrowserThreadsTest : public BrowserFixture {
 protected:
  // Runs `work` on a worker thread while this thread, the browser's, handles its messages.
  template <typename Work>
  auto onWorker(Work work) {
    // std::launch::async makes a real thread, so the work runs off the browser's thread and its
    // calls must cross over.
    auto done = std::async(std::launch::async, work);
    // The future is polled with a zero wait between dispatched messages, because the worker's
    // calls can only run while this thread pumps. EXPECT rather than ASSERT lets get() still be
    // reached, though it blocks if the 30 s pump limit passed first.
    EXPECT_TRUE(PumpMessagesUntil([&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    // Returns the worker's value or rethrows what it threw.
    return done.get();
  }
};

TEST_F(VPWebBrowserThreadsTest, AWorkerNavigatesReadsTheAddressAndCallsAPageFunction) {
  // The page's join("a", "b") gives "a|b", which the script call below must bring back.
  const std::string url = writePage("page.html", "<title>worker</title>"
                                                 "<script>function join(a, b) { return a + '|' + b; }</script>");
  // The worker's buffer goes as soon as the posted call returns.
  EXPECT_EQ(onWorker([&] { return m_browser->Navigate2(U16(url).c_str(), 0, nullptr, nullptr, nullptr, 0); }), S_OK);
  // Location and script calls need the page in place, so one completed top document is awaited
  // first.
  ASSERT_TRUE(waitForTopDocuments(1));

  struct Seen {
    HRESULT location;
    std::u16string url;
    HRESULT called;
    std::u16string result;
    HRESULT host;
    HWND window;
    HRESULT control;
  };
  // Every call runs on the same worker, and the answers come back in one struct to be checked on
  // this thread.
  const Seen seen = onWorker([&] {
    Seen answers {};
    vp::VPStringArgW sink(answers.url);
    answers.location = m_browser->GetLocationURL(&sink);
    std::u16string name = u"join";
    std::vector<std::u16string> arguments = {u"a", u"b"};
    answers.called = m_browser->ExecuteScriptFuntion(&name, &arguments, &answers.result);
    answers.host = m_browser->GetBrowserHostWnd(&answers.window);
    IWebBrowser2* control = nullptr;
    // On success the pointer holds a reference, which is released at once because only the result
    // code is checked.
    answers.control = m_browser->QueryControlInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&control));
    if (control != nullptr) control->Release();
    return answers;
  });
  EXPECT_EQ(seen.location, S_OK);
  EXPECT_EQ(seen.url, U16(url));
  EXPECT_EQ(seen.called, S_OK);
  EXPECT_EQ(seen.result, u"a|b");
  EXPECT_EQ(seen.host, S_OK);
  EXPECT_TRUE(IsWindow(seen.window));
  EXPECT_EQ(seen.control, S_OK);
  // The sink records each event's thread, and every one must be this test's thread, even for work
  // the worker started.
  for (const std::thread::id& thread : m_events.threads()) {
    EXPECT_EQ(thread, std::this_thread::get_id()) << "every event comes on the browser's thread";
  }
}

TEST_F(VPWebBrowserThreadsTest, AWaitedCallTheBrowsersThreadDoesNotGetToTimesOutAndLeavesItsOutValue) {
  bool visible = false;  // the browser is visible: a call that ran would write true
  const auto start = std::chrono::steady_clock::now();
  // This thread waits without handling messages, so the call cannot run.
  const HRESULT result = std::async(std::launch::async, [&] { return m_browser->GetVisible(&visible); }).get();
  EXPECT_EQ(result, kTimedOut);
  // The call gives up only after at least 2 s.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
  PumpPendingMessages();  // the late call runs now, into what it owns
  // The late call does not write into the worker's variable, which stays false even though the
  // browser is visible.
  EXPECT_FALSE(visible);

  // The same call with this thread pumping runs and writes true.
  EXPECT_EQ(onWorker([&] { return m_browser->GetVisible(&visible); }), S_OK);
  EXPECT_TRUE(visible);
}

TEST_F(VPWebBrowserThreadsTest, ADestroyedBrowserAnswersAWorkerWithFailures) {
  ASSERT_EQ(m_browser->DestroyBrowser(), S_OK);
  struct Seen {
    HRESULT navigated;
    HRESULT called;
    HRESULT host;
    HWND window;
    HRESULT control;
    void* controlPointer;
  };
  const Seen seen = onWorker([&] {
    Seen answers {};
    answers.navigated = m_browser->Navigate2(u"about:blank", 0, nullptr, nullptr, nullptr, 0);
    std::u16string name = u"join";
    std::vector<std::u16string> none;
    answers.called = m_browser->ExecuteScriptFuntion(&name, &none, nullptr);
    // The window is preset to 1 so that a null at the check proves the failing call cleared it.
    answers.window = reinterpret_cast<HWND>(1);
    answers.host = m_browser->GetBrowserHostWnd(&answers.window);
    // The pointer is preset to a non-null value so that a null afterwards proves QueryInterface
    // cleared it.
    answers.controlPointer = &answers;
    answers.control = m_browser->QueryInterface(IID_IWebBrowser2, &answers.controlPointer);
    return answers;
  });
  EXPECT_EQ(seen.navigated, S_OK) << "posted: its result is lost";
  EXPECT_EQ(seen.called, E_FAIL);
  EXPECT_EQ(seen.host, E_FAIL);
  EXPECT_EQ(seen.window, nullptr);
  EXPECT_EQ(seen.control, E_FAIL);
  EXPECT_EQ(seen.controlPointer, nullptr);
  PumpPendingMessages();
  EXPECT_TRUE(m_events.linesOf({"BeforeNavigate2"}).empty()) << "the posted navigation found no page";
}

TEST_F(VPWebBrowserThreadsTest, AWorkerAsksForTheControlWhileTheBrowsersThreadDestroysIt) {
  std::atomic<int> answered {0};
  std::atomic<int> refused {0};
  std::atomic<bool> destroyed {false};
  // A copy of the pointer, because m_browser is set to null below so that TearDown does not
  // destroy or release it again.
  IVPWebBrowser* const browser = m_browser;
  browser->AddRef();  // the worker's own reference
  auto asking = std::async(std::launch::async, [&, browser] {
    int afterDestroy = 0;
    // The loop stops after 5000 asks, or once 3 asks that began after the destroy flag was set
    // have ended.
    for (int i = 0; i < 5000 && afterDestroy < 3; ++i) {
      // The flag is read before the call, so a counted late ask surely began after DestroyBrowser
      // returned.
      const bool late = destroyed.load();
      IUnknown* control = nullptr;
      if (SUCCEEDED(browser->QueryControlInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&control)))) {
        control->Release();
        ++answered;
      } else {
        ++refused;
      }
      afterDestroy += late ? 1 : 0;
    }
    browser->Release();  // perhaps the last one: the browser then goes on its own thread
  });
  // At least 3 successful answers before the destroy show the worker is asking while the control
  // lives.
  ASSERT_TRUE(PumpMessagesUntil([&] { return answered.load() >= 3; }));
  // Destroy, then flag, then drop the fixture's reference: the flag is set only after the destroy
  // returned, so late asks must see the control gone.
  browser->DestroyBrowser();
  destroyed.store(true);
  browser->Release();
  m_browser = nullptr;
  ASSERT_TRUE(PumpMessagesUntil([&] { return asking.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  EXPECT_GE(refused.load(), 3) << "asked after the destroy";
  // The sink count falls back to 1 once the browser has let go of it; the pump result is not
  // checked, but the next line checks the count.
  PumpMessagesUntil([&] { return m_events.references() == 1; });
  EXPECT_EQ(m_events.references(), 1u) << "the browser went on its own thread";
}

}  // namespace
