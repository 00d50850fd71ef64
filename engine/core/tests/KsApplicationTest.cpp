#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "core/KsApplication.h"
#include "kernel/TextConversion.h"
#include "user/MessageQueue.h"
#include "user/Window.h"
#include "window/KsWindow.h"

namespace {

// A small stand-in for the native window: a real window whose procedure reports creation and
// destruction the way the engine's native window does.
class StandInWindow : public KsWindow {
 public:
  explicit StandInWindow(bool reportsDestruction = true) : m_reportsDestruction(reportsDestruction) {
    static const ATOM atom = [] {
      WNDCLASSEXW windowClass {};
      windowClass.cbSize = sizeof windowClass;
      windowClass.lpfnWndProc = &StandInWindow::Proc;
      windowClass.lpszClassName = u"StandInWindow";
      return RegisterClassExW(&windowClass);
    }();
    CreateWindowExW(0, MAKEINTATOM(atom), nullptr, 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, this);
  }

  // Destroys the window while this is still a StandInWindow, for the procedure's sake.
  ~StandInWindow() override { destroy(); }

  int destroyMessages() const { return m_destroyMessages; }
  const std::vector<UINT>& userMessages() const { return m_userMessages; }
  std::function<void()> onAppMessage;

 private:
  static LRESULT Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      const auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<StandInWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
      case WM_CREATE: self->onCreated(window); return 0;
      case WM_DESTROY:
        ++self->m_destroyMessages;
        if (self->m_reportsDestruction) self->onDestroyed();
        return 1;
      case WM_NCDESTROY: self->onFinalMessage(); return 0;
      case WM_APP:
        if (self->onAppMessage) self->onAppMessage();
        return 0;
      default:
        if (message >= WM_USER) self->m_userMessages.push_back(message);
        return DefWindowProcW(window, message, wParam, lParam);
    }
  }

  bool m_reportsDestruction;
  int m_destroyMessages = 0;
  std::vector<UINT> m_userMessages;
};

class Recorder : public KsMessageFilter {
 public:
  Recorder(int id, std::vector<int>* log, UINT swallow = 0) : m_id(id), m_log(log), m_swallow(swallow) {}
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
  StandInWindow first;
  StandInWindow second;
  ASSERT_NE(first.winId(), nullptr);
  EXPECT_EQ(application.windows()->size(), 2u);

  PostMessageW(first.winId(), WM_CLOSE, 0, 0);
  PostMessageW(second.winId(), WM_USER, 0, 0);  // must still be handled: closing the first did not quit
  PostMessageW(second.winId(), WM_CLOSE, 0, 0);
  EXPECT_EQ(application.exec(), 0);
  EXPECT_EQ(second.userMessages(), std::vector<UINT> {WM_USER});
  EXPECT_TRUE(application.windows()->empty());
  EXPECT_EQ(first.winId(), nullptr);
  EXPECT_EQ(second.winId(), nullptr);
  MSG message {};
  EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) << "exec consumed everything up to the quit";
}

TEST_F(KsApplicationTest, ExecReturnsTheQuitCode) {
  KsApplication application;
  StandInWindow window;
  PostQuitMessage(5);
  EXPECT_EQ(application.exec(), 5);
  application.quit();
  EXPECT_EQ(application.exec(), 0);
}

TEST_F(KsApplicationTest, FiltersRunNewestFirstAndIdleHandlersRunWhenTheQueueIsEmpty) {
  KsApplication application;
  StandInWindow window;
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
  PostMessageW(window.winId(), WM_APP, 0, 0);

  EXPECT_EQ(application.exec(), 0);
  EXPECT_EQ(log, (std::vector<int> {2, 2, 1})) << "newest first; a swallowed message stops the walk";
  EXPECT_EQ(window.userMessages(), std::vector<UINT> {WM_USER + 2}) << "the swallowed one is not dispatched";
  EXPECT_EQ(feeder.calls, 1);
}

TEST_F(KsApplicationTest, DestructionDestroysEveryWindowEvenOneThatNeverReportsBack) {
  StandInWindow* reporting = nullptr;
  StandInWindow* silent = nullptr;
  {
    KsApplication application;
    reporting = new StandInWindow(true);
    silent = new StandInWindow(false);
    EXPECT_EQ(application.windows()->size(), 2u);
  }
  EXPECT_EQ(reporting->destroyMessages(), 1);
  EXPECT_EQ(silent->destroyMessages(), 1);
  EXPECT_EQ(reporting->winId(), nullptr);
  MSG message {};
  EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) << "no stray quit is left behind";
  delete reporting;
  delete silent;
}

TEST_F(KsApplicationTest, WindowsGivesASharedCopyOfTheSet) {
  KsApplication application;
  StandInWindow window;
  const KsApplication::WindowSet set = application.windows();
  EXPECT_EQ(set.refCount(), 2);
  EXPECT_EQ(*set->begin(), &window);
  window.destroy();
  EXPECT_EQ(set->size(), 1u) << "the copy keeps what it saw";
  EXPECT_TRUE(application.windows()->empty());
}
