/*
 * Builds the window every test starts from: a frame with four children, shown and with its
 * messages pumped.
 */
#include "support/AccessibleWindow.h"

#include "user/User.h"

namespace accessibility_testing {

void AccessibleWindow::drain() {
  MSG message {};
  // The cap of 10000 stops a queue that keeps refilling from looping forever.
  for (int i = 0; i < 10000 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessageW(&message);
}

void AccessibleWindow::SetUp() {
  window = new KsFrameWindow();
  window->setCenterOnShow(false);
  window->setTitle(KsString(u"Veyo Setup"));
  window->setGeometry(kWindowLeft, kWindowTop, kWindowWidth, kWindowHeight);
  ok = new KsPushButton(window);
  ok->setText(KsString(u"OK"));
  ok->setGeometry(20, 20, 80, 30);
  cancel = new KsPushButton(window);
  cancel->setText(KsString(u"Cancel"));
  cancel->setGeometry(120, 20, 80, 30);
  progress = new KsProgressBar(window);
  progress->setGeometry(20, 70, 180, 16);
  scroll = new KsScrollArea(window);
  scroll->setGeometry(20, 100, 180, 100);
  window->show(SW_SHOW);
  drain();
  // Showing then draining gives the window its native handle.
  ASSERT_NE(window->winId(), nullptr);
}

void AccessibleWindow::TearDown() {
  delete window;
  drain();
}

}  // namespace accessibility_testing
