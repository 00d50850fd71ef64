/*
 * Tests KsApplication on the test thread's message queue: the instance pointer, the application
 * folder, exec and its quit codes, and how the loop ends when the last window closes. It also
 * covers message filters, idle handlers and the shared window set. TestWindow registers itself
 * with the application on construction. MessageRouter installs the adapter's test hook so messages
 * from WM_USER up land in the window they were posted to. TearDown empties the queue so posts and
 * quits left by one test never reach the next.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "core/KsApplication.h"
#include "core/KsDeferredWorkService.h"
#include "core/MemoryPool.h"
#include "kernel/TextConversion.h"
#include "support/MessagePump.h"
#include "user/MessageQueue.h"
#include "user/Window.h"
#include "window/KsWindow.h"
#include "window/KsWindowAdapter.h"

namespace {

// Engine windows made hidden; the adapter's test hook sees their messages from WM_USER up.
class TestWindow : public KsWindow {
 public:
  TestWindow() { show(0, KsRect(0, 0, 10, 10)); }
  std::vector<UINT> userMessages;
  std::function<void()> onAppMessage;
};

// Routes the hook's messages to the TestWindow whose handle they carry.
class MessageRouter {
 public:
  MessageRouter() {
    // The lambda captures this, so the router must outlive every message dispatched while it is
    // installed; the destructor removes the hook.
    KsWindowAdapter::setMessageHookForTesting([this](HWND window, UINT message, WPARAM, LPARAM, LRESULT* result) {
      if (message < WM_USER) return false;
      for (TestWindow* test : windows) {
        if (test->winId() != window) continue;
        // WM_APP is not recorded: it runs the window's callback, which lets a test act from inside
        // a running exec.
        if (message == WM_APP) {
          if (test->onAppMessage) test->onAppMessage();
        } else {
          test->userMessages.push_back(message);
        }
        *result = 0;
        // True only when the handle matches a routed window; anything else returns false to the
        // adapter.
        return true;
      }
      return false;
    });
  }
  ~MessageRouter() { KsWindowAdapter::setMessageHookForTesting(nullptr); }
  std::vector<TestWindow*> windows;
};

// Counts a signal's emissions.
struct Counter : KsTrackable {
  void count() { ++emitted; }
  int emitted = 0;
};

class Recorder : public KsMessageFilter {
 public:
  Recorder(int id, std::vector<int>* log, UINT swallow = 0) : m_id(id), m_log(log), m_swallow(swallow) {}
  // Logs its id for each message from WM_USER up and swallows only m_swallow. The default 0
  // swallows nothing, since lower messages return before the comparison.
  bool preTranslateMessage(MSG* message) override {
    if (message->message < WM_USER) return false;
    m_log->push_back(m_id);
    return message->message == m_swallow;
  }

 private:
  int m_id;
  std::vector<int>* m_log;
  UINT m_swallow;
};

// Leaves this thread's queue empty for the next test.
void DrainQueue() {
  MSG message {};
  // The cap ends the loop even if something keeps reposting.
  for (int i = 0; i < 10000 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
  }
}

class KsApplicationTest : public testing::Test {
 protected:
  void TearDown() override { DrainQueue(); }
};

}  // namespace

TEST_F(KsApplicationTest, InstanceLivesWithTheObject) {
  EXPECT_EQ(KsApplication::instance(), nullptr);
  {
    KsApplication application;
    EXPECT_EQ(KsApplication::instance(), &application);
    char self[4096] = {};
    // The buffer starts zeroed and readlink gets one byte less, because readlink writes no
    // terminating 0.
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const std::string folder = std::filesystem::path(self).parent_path().string();
    const KsString& dir = application.applicationDir();
    EXPECT_EQ(winport::Utf16ToUtf8(std::u16string_view(dir.data(), dir.length())), folder);
  }
  EXPECT_EQ(KsApplication::instance(), nullptr);
}

TEST_F(KsApplicationTest, ExecWithoutWindowsReturnsAtOnce) {
  KsApplication application;
  application.quit();
  PostQuitMessage(9);
  EXPECT_EQ(application.exec(), 0);
  EXPECT_EQ(application.messageLoop(), nullptr);
}

TEST_F(KsApplicationTest, LoopEndsWhenTheLastWindowCloses) {
  KsApplication application;
  MessageRouter router;
  TestWindow first;
  TestWindow second;
  router.windows = {&first, &second};
  ASSERT_NE(first.winId(), nullptr);
  // Constructing the windows was enough to put both in the set.
  EXPECT_EQ(application.windows()->size(), 2u);
  // The deferred-work service's first tick, due at once, would otherwise still wait behind the
  // quit (timers come after it).
  ASSERT_TRUE(engine_testing::PumpMessagesUntil(
      [] { return !KsDeferredWorkService::instance()->timer().isActive(); }, 20000));

  PostMessageW(first.winId(), WM_CLOSE, 0, 0);
  PostMessageW(second.winId(), WM_USER, 0, 0);  // must still be handled: closing the first did not quit
  PostMessageW(second.winId(), WM_CLOSE, 0, 0);
  // Both closes are handled; the loop returns 0 only after the second window goes.
  EXPECT_EQ(application.exec(), 0);
  EXPECT_EQ(second.userMessages, std::vector<UINT> {WM_USER});
  EXPECT_TRUE(application.windows()->empty());
  EXPECT_EQ(first.winId(), nullptr);
  EXPECT_EQ(second.winId(), nullptr);
  MSG message {};
  EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) << "exec consumed everything up to the quit";
}

TEST_F(KsApplicationTest, ExecReturnsTheQuitCode) {
  KsApplication application;
  TestWindow window;
  PostQuitMessage(5);
  EXPECT_EQ(application.exec(), 5);
  // The window is still open, so exec runs again until quit ends it with 0.
  application.quit();
  EXPECT_EQ(application.exec(), 0);
}

TEST_F(KsApplicationTest, FiltersRunNewestFirstAndIdleHandlersRunWhenTheQueueIsEmpty) {
  KsApplication application;
  MessageRouter router;
  TestWindow window;
  router.windows = {&window};
  std::vector<int> log;
  Recorder older(1, &log);
  Recorder newer(2, &log, WM_USER + 1);
  struct Feeder : KsIdleHandler {
    HWND window = nullptr;
    int calls = 0;
    void onIdle() override {
      if (++calls > 1) return;
      PostMessageW(window, WM_USER + 1, 0, 0);
      PostMessageW(window, WM_USER + 2, 0, 0);
      PostMessageW(window, WM_CLOSE, 0, 0);
    }
  } feeder;
  feeder.window = window.winId();
  // The loop exists only inside exec(): the window installs everything from the first message.
  window.onAppMessage = [&] {
    KsMessageLoop* loop = application.messageLoop();
    ASSERT_NE(loop, nullptr);
    loop->addMessageFilter(&older);
    loop->addMessageFilter(&newer);
    loop->addIdleHandler(&feeder);
  };
  // Filters and the idle handler are added while this WM_APP is dispatched, so it never passes
  // them. Trace: WM_USER+1 reaches newer first, which logs 2 and swallows it. WM_USER+2 is logged
  // by newer (2), then by older (1), and is dispatched. WM_CLOSE is below WM_USER and logs
  // nothing.
  PostMessageW(window.winId(), WM_APP, 0, 0);

  EXPECT_EQ(application.exec(), 0);
  EXPECT_EQ(log, (std::vector<int> {2, 2, 1})) << "newest first; a swallowed message stops the walk";
  EXPECT_EQ(window.userMessages, std::vector<UINT> {WM_USER + 2}) << "the swallowed one is not dispatched";
  // calls counts every idle pass, including ones that return early, so 1 means a single idle pass.
  EXPECT_EQ(feeder.calls, 1);
}

TEST_F(KsApplicationTest, DestructionDestroysEveryWindowEvenOneThatNeverReportsBack) {
  TestWindow* reporting = nullptr;
  KsWindow* silent = nullptr;
  Counter destroyed;
  {
    KsApplication application;
    reporting = new TestWindow();
    reporting->destroyed.connect(&destroyed, &Counter::count);
    // A window in the set whose destruction never reports back: it has no native window at all.
    silent = new KsWindow();
    application.addWindow(silent);
    EXPECT_EQ(application.windows()->size(), 2u);
  }
  // Leaving the scope destroyed the reporting window's native window and still returned despite
  // the silent one.
  EXPECT_EQ(destroyed.emitted, 1);
  EXPECT_EQ(reporting->winId(), nullptr);
  MSG message {};
  EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) << "no stray quit is left behind";
  // The window objects belong to the test and outlive the application.
  delete reporting;
  delete silent;
}

TEST_F(KsApplicationTest, WindowsGivesASharedCopyOfTheSet) {
  KsApplication application;
  TestWindow window;
  const KsApplication::WindowSet set = application.windows();
  // The application's set and the returned copy share one storage, hence a count of 2.
  EXPECT_EQ(set.refCount(), 2);
  EXPECT_EQ(*set->begin(), &window);
  EXPECT_NE(mp_blockContaining(&*set->begin()), nullptr) << "the set's nodes come from the memory pool";
  window.destroy();
  // destroy changed only the application's side; the copy still holds the window pointer.
  EXPECT_EQ(set->size(), 1u) << "the copy keeps what it saw";
  EXPECT_TRUE(application.windows()->empty());
}
