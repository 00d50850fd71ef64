// The prompt window offscreen, driven as the control and the check thread drive it: clicks through
// its window messages, the check thread's requests posted from another thread.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "VeyoPromptWindow.h"
#include "VeyoUninstallControl.h"
#include "VeyoUninstallView.h"
#include "core/KsApplication.h"
#include "support/MessagePump.h"
#include "support/RecordingObserver.h"
#include "support/WindowDriver.h"
#include "user/User.h"
#include "user/WindowPresenter.h"
#include "widgets/KsGraphicsSimpleTextItem.h"
#include "widgets/KsPushButton.h"

namespace {

using engine_testing::PumpMessagesUntil;
using engine_testing::PumpMessagesUntilIdle;
using uninstall_testing::CallRecord;
using uninstall_testing::Click;
using uninstall_testing::ClientSize;
using uninstall_testing::RecordingView;

constexpr DWORD kWaitMs = 20000;

// The control as the prompt sees it: only its confirmations count.
class ConfirmCounter : public VeyoUninstallControl {
 public:
  ConfirmCounter() : VeyoUninstallControl(std::make_unique<RecordingView>(m_unused)) {}
  void onConfirm() override { ++confirms; }
  int confirms = 0;

 private:
  CallRecord m_unused;
};

// What a worker thread does: posts through the view, then ends.
template <typename Work>
void OnWorkerThread(Work work) {
  std::thread(work).join();
}

class VeyoPromptWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    view.setControl(&control);
    view.showPrompt();
    prompt = view.promptWindow();
    ASSERT_NE(prompt, nullptr);
    window = prompt->winId();
    ASSERT_NE(window, nullptr);
  }

  bool visible() const { return IsWindowVisible(window) != FALSE; }
  bool closed() const { return IsWindow(window) == FALSE; }

  KsApplication application;
  ConfirmCounter control;
  VeyoUninstallView view;
  VeyoPromptWindow* prompt = nullptr;
  HWND window = nullptr;
};

TEST_F(VeyoPromptWindowTest, OpensInTheConfirmForm) {
  EXPECT_TRUE(visible());
  EXPECT_EQ(ClientSize(window), KsSize(330, 190));
  // The native window carries the title (on X, the window's name).
  const winport::WindowPresenter* presenter = winport::WindowPresenter::find(window);
  ASSERT_NE(presenter, nullptr);
  EXPECT_EQ(presenter->title().toStdString(), "Veyo6 卸载");
  // Icon 101, the uninstaller's own.
  EXPECT_EQ(presenter->icon().availableSizes(), QList<QSize>({QSize(64, 64)}));
  EXPECT_EQ(prompt->mode(), VeyoPromptWindow::Confirm);
  EXPECT_TRUE(prompt->confirmPage()->isVisible());
  EXPECT_FALSE(prompt->retryPage()->isVisible());
  // Where the main job and the X tests press: 131, 31 and 52, 31 in from the right and bottom.
  EXPECT_EQ(uninstall_testing::CentreOf(prompt->confirmButton()), KsPoint(330 - 131, 190 - 31));
  EXPECT_EQ(uninstall_testing::CentreOf(prompt->cancelButton()), KsPoint(330 - 52, 190 - 31));
}

TEST_F(VeyoPromptWindowTest, ConfirmHidesTheWindowAndTellsTheControl) {
  Click(window, prompt->confirmButton());
  EXPECT_EQ(control.confirms, 1);
  EXPECT_FALSE(visible());
  EXPECT_FALSE(closed());
}

// The check thread finds the client running: the window comes back in its retry form, whose
// button confirms again.
TEST_F(VeyoPromptWindowTest, TheRetryMessageBringsBackTheRetryForm) {
  Click(window, prompt->confirmButton());
  OnWorkerThread([this] { view.showRetry(u"请退出Veyo，再进行卸载"); });
  ASSERT_TRUE(PumpMessagesUntil([this] { return visible(); }, kWaitMs));
  EXPECT_EQ(prompt->mode(), VeyoPromptWindow::Retry);
  EXPECT_FALSE(prompt->confirmPage()->isVisible());
  EXPECT_TRUE(prompt->retryPage()->isVisible());
  // setMode(1) asks for 330 x 200; the window keeps its size.
  EXPECT_TRUE(PumpMessagesUntil([this] { return ClientSize(window) == KsSize(330, 190); }, kWaitMs));
  Click(window, prompt->confirmButton());
  EXPECT_EQ(control.confirms, 2);
}

TEST_F(VeyoPromptWindowTest, TheCloseMessageClosesTheWindow) {
  Click(window, prompt->confirmButton());
  OnWorkerThread([this] { view.closePrompt(); });
  EXPECT_TRUE(PumpMessagesUntil([this] { return closed(); }, kWaitMs));
  // Posts to the closed window fail quietly.
  OnWorkerThread([this] { view.showRetry(u""); });
  EXPECT_EQ(control.confirms, 1);
}

TEST_F(VeyoPromptWindowTest, CancelAndCloseEndThePromptWithoutConfirming) {
  for (const bool cancel : {true, false}) {
    SCOPED_TRACE(cancel ? "cancel" : "close");
    VeyoUninstallView another;
    another.setControl(&control);
    another.showPrompt();
    VeyoPromptWindow* shown = another.promptWindow();
    const HWND handle = shown->winId();
    Click(handle, cancel ? shown->cancelButton() : shown->closeButton());
    EXPECT_TRUE(PumpMessagesUntil([&] { return IsWindow(handle) == FALSE; }, kWaitMs));
  }
  EXPECT_EQ(control.confirms, 0);
}

TEST_F(VeyoPromptWindowTest, MinimiseNeverCloses) {
  Click(window, prompt->minimiseButton());
  EXPECT_TRUE(PumpMessagesUntil([this] { return IsIconic(window) != FALSE; }, kWaitMs));
  // Nothing the minimise set off (the resize it reports, the screen's state change) brings it back.
  EXPECT_TRUE(PumpMessagesUntilIdle(kWaitMs));
  EXPECT_TRUE(IsIconic(window));
  EXPECT_FALSE(closed());
  EXPECT_EQ(control.confirms, 0);
}

TEST_F(VeyoPromptWindowTest, OtherModesChangeNothingButTheMode) {
  prompt->setMode(7);
  EXPECT_EQ(prompt->mode(), 7);
  EXPECT_TRUE(prompt->confirmPage()->isVisible());
  EXPECT_FALSE(prompt->retryPage()->isVisible());
  EXPECT_EQ(uninstall_testing::Utf8(prompt->confirmButton()->textItem()->text()), "确定");
}

}  // namespace
