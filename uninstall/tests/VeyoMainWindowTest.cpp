// The progress window offscreen, fed the messages the cleaner thread posts through the view.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "ProgressPayloads.h"
#include "VeyoMainWindow.h"
#include "VeyoUninstallControl.h"
#include "VeyoUninstallView.h"
#include "core/KsApplication.h"
#include "core/KsCommandLine.h"
#include "kernel/TextConversion.h"
#include "paint/KsTextStyle.h"
#include "scene/KsColumnPositioner.h"
#include "support/MessagePump.h"
#include "support/UninstallSandbox.h"
#include "support/WindowDriver.h"
#include "user/User.h"
#include "widgets/KsGraphicsMarginsPixmapItem.h"
#include "widgets/KsGraphicsSimpleTextItem.h"
#include "widgets/KsProgressBar.h"
#include "widgets/KsPushButton.h"
#include "widgets/KsScrollArea.h"

namespace {

using engine_testing::PumpMessagesUntil;
using engine_testing::PumpMessagesUntilIdle;
using uninstall_testing::Click;
using uninstall_testing::ClientSize;
using uninstall_testing::Utf8;

constexpr DWORD kWaitMs = 20000;

std::u16string FileName(int number) { return winport::Utf8ToUtf16("file " + std::to_string(number)); }

class VeyoMainWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    view = std::make_unique<VeyoUninstallView>();
    view->showMainWindow();
    main = view->mainWindow();
    ASSERT_NE(main, nullptr);
    window = main->winId();
    ASSERT_NE(window, nullptr);
    main->ticker().stop();  // the bar moves by the messages alone
  }

  // The cleaner thread's reports, done of 200 each, from a thread of their own.
  void postProgress(int from, int to, int total = 200) {
    std::thread([&] {
      for (int done = from; done <= to; ++done) view->postProgress(FileName(done), done, total);
    }).join();
  }
  void postFinished() {
    std::thread([&] { view->postFinished(); }).join();
  }
  bool taken() const { return view->payloads().pending() == 0; }
  bool closed() const { return IsWindow(window) == FALSE; }
  int logItems() const { return static_cast<int>(main->logColumn()->children().size()); }
  std::string logItem(int index) const {
    return Utf8(static_cast<KsGraphicsSimpleTextItem*>(main->logColumn()->children()[index])->text());
  }

  uninstall_testing::UninstallSandbox sandbox;  // for the setup log
  KsApplication application;
  std::unique_ptr<VeyoUninstallView> view;
  VeyoMainWindow* main = nullptr;
  HWND window = nullptr;
};

TEST_F(VeyoMainWindowTest, OpensWithItsButtonsDisabledAndTheBarEmpty) {
  EXPECT_EQ(ClientSize(window), KsSize(480, 360));
  EXPECT_FALSE(main->okButton()->isEnabled());
  EXPECT_FALSE(main->closeButton()->isEnabled());
  EXPECT_TRUE(main->minimiseButton()->isEnabled());
  EXPECT_FALSE(main->statusText()->isVisible());
  EXPECT_TRUE(main->logList()->isVisible());
  EXPECT_EQ(main->progressBar()->value(), 0.0);
  EXPECT_EQ(Utf8(main->stepText()->text()), "正在卸载");
  EXPECT_EQ(main->stepText()->textStyle().style(), KsTextStyle::Bold);
  // Where the main job and the X tests press 确定.
  EXPECT_EQ(uninstall_testing::CentreOf(main->okButton()), KsPoint(480 - 52, 360 - 26));
  // A disabled close button takes no click.
  Click(window, main->closeButton());
  EXPECT_TRUE(PumpMessagesUntilIdle(kWaitMs));
  EXPECT_FALSE(closed());
}

TEST_F(VeyoMainWindowTest, TheBarTakesTheLargestRatioAndNoMoreThanItsMaximum) {
  struct Step {
    int done;
    int total;
    double value;
  };
  const Step steps[] = {{50, 200, 0.25}, {20, 200, 0.25}, {100, 200, 0.5}, {300, 200, 1.0}, {10, 200, 1.0}};
  for (const Step& step : steps) {
    postProgress(step.done, step.done, step.total);
    ASSERT_TRUE(PumpMessagesUntil([this] { return taken(); }, kWaitMs));
    EXPECT_DOUBLE_EQ(main->progressBar()->value(), step.value) << step.done << "/" << step.total;
  }
  // A full bar: the chunk spans it.
  EXPECT_EQ(main->progressBar()->chunkItem()->width(), main->progressBar()->width());
}

TEST_F(VeyoMainWindowTest, LinesReachTheListInPairsAndThe200thItemTakesTheRest) {
  postProgress(1, 3);
  ASSERT_TRUE(PumpMessagesUntil([this] { return taken(); }, kWaitMs));
  ASSERT_EQ(logItems(), 1);
  EXPECT_EQ(logItem(0), "file 1\nfile 2");
  postProgress(4, 600);
  ASSERT_TRUE(PumpMessagesUntil([this] { return taken(); }, kWaitMs));
  ASSERT_EQ(logItems(), VeyoMainWindow::kMaxLogItems);
  EXPECT_EQ(logItem(1), "file 3\nfile 4");
  EXPECT_EQ(logItem(198), "file 397\nfile 398");
  EXPECT_EQ(Utf8(main->logLines().back()), "file 599\nfile 600");
  // The last item shows it from the next frame on.
  EXPECT_TRUE(PumpMessagesUntil([this] { return logItem(199) == "file 599\nfile 600"; }, kWaitMs)) << logItem(199);
  // The column stacks its items; the list scrolls it.
  auto* last = main->logColumn()->children()[199];
  EXPECT_GT(last->y(), main->logList()->height());
}

TEST_F(VeyoMainWindowTest, TheEndMessageShowsTheEndStateAndEnablesClosing) {
  postProgress(1, 3);
  postFinished();
  ASSERT_TRUE(PumpMessagesUntil([this] { return main->statusText()->isVisible(); }, kWaitMs));
  EXPECT_EQ(Utf8(main->statusText()->text()), "卸载已完成！");
  EXPECT_EQ(logItems(), 2);  // the odd line is flushed
  EXPECT_EQ(logItem(1), "file 3");
  EXPECT_FALSE(main->logList()->isVisible());
  EXPECT_EQ(main->progressBar()->value(), 1.0);
  EXPECT_EQ(main->stepText()->textStyle().style(), 0);
  EXPECT_EQ(main->doneText()->textStyle().style(), KsTextStyle::Bold);
  EXPECT_TRUE(main->okButton()->isEnabled());
  EXPECT_TRUE(main->closeButton()->isEnabled());
  EXPECT_NE(sandbox.setupLog().find("] Clean finish, stop timer.\r\n"), std::string::npos) << sandbox.setupLog();

  Click(window, main->okButton());
  EXPECT_TRUE(PumpMessagesUntil([this] { return closed(); }, kWaitMs));
}

// The cleaner posts far faster than 60 lines a second: the window paints once a frame while they
// come (never more often), holds the poster back while it is behind, and loses no line or count.
TEST_F(VeyoMainWindowTest, UnderAFloodOfMessagesItPaintsOnceAFrameAndKeepsEveryLine) {
  constexpr int kMessages = 20000;
  std::thread cleaner([&] {
    for (int done = 1; done <= kMessages; ++done) view->postProgress(FileName(done), done, 200000);
  });
  std::size_t mostPending = 0;
  bool paintedWhileComing = false;
  const auto start = std::chrono::steady_clock::now();
  const bool allTaken = PumpMessagesUntil(
      [&] {
        const std::size_t pending = view->payloads().pending();
        mostPending = std::max(mostPending, pending);
        if (pending > 0 && main->framesPainted() > 0) paintedWhileComing = true;
        const std::vector<KsString> lines = main->logLines();
        return !lines.empty() && lines.back() == KsString(u"file 19999\nfile 20000") && taken();
      },
      60000);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  cleaner.join();
  ASSERT_TRUE(allTaken);
  EXPECT_TRUE(paintedWhileComing);
  EXPECT_LE(mostPending, ProgressPayloads::kMaxPending);
  const auto frames = elapsed / std::chrono::milliseconds(VeyoMainWindow::kFrameMs);
  EXPECT_LE(main->framesPainted(), frames + 1) << "painted more often than once a frame";
  EXPECT_DOUBLE_EQ(main->progressBar()->value(), 0.1);
  ASSERT_EQ(logItems(), VeyoMainWindow::kMaxLogItems);
  EXPECT_EQ(logItem(198), "file 397\nfile 398");
}

// What the removal left stays listed under the end text, which keeps its wording.
TEST_F(VeyoMainWindowTest, AnEndWithThingsLeftKeepsTheListOfWhatWasLeft) {
  postProgress(1, 450);
  std::thread([&] {
    view->postLeft(u"/opt/veyo/stuck.dat", 3);
    view->postLeft(u"/opt/veyo/locked", 3);
    view->postLeft(u"/opt/veyo", 3);
    view->postFinished();
  }).join();
  ASSERT_TRUE(PumpMessagesUntil([this] { return main->statusText()->isVisible(); }, kWaitMs));
  EXPECT_EQ(Utf8(main->statusText()->text()), "卸载已完成！");
  EXPECT_TRUE(main->logList()->isVisible());
  ASSERT_EQ(logItems(), 4);
  EXPECT_EQ(logItem(0), "以下 3 项未能删除：");
  EXPECT_EQ(logItem(1), "/opt/veyo/stuck.dat");
  EXPECT_EQ(logItem(3), "/opt/veyo");
  EXPECT_GE(main->logList()->sceneBoundingRect().y, main->statusText()->sceneBoundingRect().bottom());
  EXPECT_TRUE(main->okButton()->isEnabled());
  EXPECT_EQ(main->progressBar()->value(), 1.0);
}

// More left than the list holds: the first 199 are named, then one line counts the rest. A name
// with a line feed stays on one line, the line feed shown escaped, in the list of what was left as
// in the running list.
TEST_F(VeyoMainWindowTest, AnEndWithMoreLeftThanTheListHoldsCountsTheRest) {
  constexpr int kLeft = 250;
  std::thread([&] {
    view->postProgress(u"/opt/veyo/two\nlines", 1, 200);
    view->postProgress(u"/opt/veyo/tab\tand\x1b\u0085", 2, 200);
  }).join();
  ASSERT_TRUE(PumpMessagesUntil([this] { return taken(); }, kWaitMs));
  ASSERT_EQ(logItems(), 1);
  EXPECT_EQ(logItem(0), "/opt/veyo/two\\nlines\n/opt/veyo/tab\\tand\\x1b\\x85");

  std::thread([&] {
    view->postLeft(u"/opt/veyo/two\nlines", kLeft);
    for (int i = 1; i < kLeft; ++i) view->postLeft(u"/opt/veyo/" + FileName(i), kLeft);
    view->postFinished();
  }).join();
  ASSERT_TRUE(PumpMessagesUntil([this] { return main->statusText()->isVisible(); }, kWaitMs));
  ASSERT_EQ(logItems(), 1 + VeyoMainWindow::kMaxLeftLines + 1);
  EXPECT_EQ(logItem(0), "以下 250 项未能删除：");
  EXPECT_EQ(logItem(1), "/opt/veyo/two\\nlines");
  EXPECT_EQ(logItem(2), "/opt/veyo/file 1");
  EXPECT_EQ(logItem(VeyoMainWindow::kMaxLeftLines), "/opt/veyo/file 198");
  EXPECT_EQ(logItem(VeyoMainWindow::kMaxLeftLines + 1), "…及其他 51 项");
}

TEST_F(VeyoMainWindowTest, TheTickerCreepsUpToTheFullBar) {
  for (int tick = 0; tick < 150; ++tick) main->ticker().timeout.emit();
  EXPECT_DOUBLE_EQ(main->progressBar()->value(), 1.0);
}

TEST_F(VeyoMainWindowTest, MinimiseNeverCloses) {
  Click(window, main->minimiseButton());
  EXPECT_TRUE(PumpMessagesUntil([this] { return IsIconic(window) != FALSE; }, kWaitMs));
  EXPECT_FALSE(closed());
  postProgress(1, 2);
  EXPECT_TRUE(PumpMessagesUntil([this] { return taken(); }, kWaitMs));
  EXPECT_TRUE(IsIconic(window)) << "the messages it takes meanwhile do not restore it";
}

// Closed mid-removal: the messages still queued are never taken, later posts fail, and the view
// frees every payload (ASan finds no leak).
TEST_F(VeyoMainWindowTest, AWindowClosedWithMessagesQueuedLeaksNothing) {
  postProgress(1, 100);
  main->close();
  ASSERT_TRUE(closed());
  EXPECT_TRUE(PumpMessagesUntilIdle(kWaitMs));
  EXPECT_EQ(view->payloads().pending(), 100u);
  postProgress(101, 110);
  postFinished();
  EXPECT_EQ(view->payloads().pending(), 100u);
  view.reset();
}

// The removal with its window, in this process: a file that cannot be deleted is named in the list
// at the end, and the run ends with exit code 1.
TEST(VeyoRemovalWindow, AFileThatStaysIsListedAtTheEndAndTheRunFails) {
  uninstall_testing::UninstallSandbox sandbox;
  sandbox.addNestedFiles();
  const std::filesystem::path stuck = sandbox.addStuckFile();
  const uninstall_testing::Unremovable keep(stuck);
  if (!keep.held()) GTEST_SKIP() << "this file system or user cannot keep a file from being deleted";
  KsApplication application;
  auto view = std::make_unique<VeyoUninstallView>();
  VeyoUninstallView* shown = view.get();
  VeyoUninstallControl control(std::move(view));
  const std::u16string line = u"uninstall.exe -delete -path \"" + uninstall_testing::Wide(sandbox.install()) + u"\"";
  ASSERT_EQ(control.uninstall(KsCommandLine(KsString(line.c_str()))), VeyoUninstallControl::kDelete);
  VeyoMainWindow* main = shown->mainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(PumpMessagesUntil([&] { return main->statusText()->isVisible(); }, 60000));
  EXPECT_TRUE(main->logList()->isVisible());
  const std::vector<KsString> lines = main->logLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(Utf8(lines[0]), "以下 1 项未能删除：");
  EXPECT_EQ(Utf8(lines[1]), stuck.string());
  EXPECT_FALSE(std::filesystem::exists(sandbox.install() / "config.ini"));
  EXPECT_EQ(control.finish(0), 1);
}

}  // namespace
