/*
 * Checks that a close the window system asks for reaches sysCommandRequested handlers as an
 * accepted Close request, which a handler may ignore to keep the window open, while close() called
 * from code asks no handler.
 */
#include "uiforge/DuiFrameWindow.h"
#include "uiforge/DuiSysCommandRequest.h"

#include <QWindow>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A close the window system asks for goes through the window's QWindow, as a click on a window
// manager's close button does.
void closeFromTheWindowSystem(DuiFrameWindow& window) {
  ASSERT_NE(window.windowHandle(), nullptr);
  window.windowHandle()->close();
}

TEST(DuiFrameWindowTest, HandlerThatIgnoresTheCloseRequestKeepsTheWindowOpen) {
  DuiFrameWindow window;
  window.resize(40, 30);
  window.show();
  std::vector<int> asked;
  bool refuse = true;
  // The request arrives accepted, so a handler that does nothing lets the close go ahead.
  QObject::connect(&window, &DuiFrameWindow::sysCommandRequested, [&](DuiSysCommandRequest* request) {
    asked.push_back(request->command());
    EXPECT_TRUE(request->isAccepted());
    if (refuse) request->ignore();
  });
  closeFromTheWindowSystem(window);
  EXPECT_EQ(asked, std::vector<int> {DuiSysCommandRequest::Close});
  EXPECT_TRUE(window.isVisible());

  // Same window, second close: the handler is asked again, so asked holds two entries, and this
  // time the window hides.
  refuse = false;
  closeFromTheWindowSystem(window);
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_FALSE(window.isVisible());
}

TEST(DuiFrameWindowTest, ClosingFromCodeAsksNoHandler) {
  DuiFrameWindow window;
  window.show();
  int asked = 0;
  QObject::connect(&window, &DuiFrameWindow::sysCommandRequested, [&](DuiSysCommandRequest* request) {
    ++asked;
    request->ignore();
  });
  // close() returns true and hides the window because the handler, which would refuse, is not
  // called at all.
  EXPECT_TRUE(window.close());
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(asked, 0);
}

}  // namespace
