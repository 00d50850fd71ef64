// The main of every test program that needs Qt: one QApplication (widgets included, as the hosts
// have) for the whole run, on the platform the build gave the program (TestPlatform.cpp: offscreen,
// or xcb for the tests that draw on an X server). WaitUntil runs Qt's events between its checks on
// this thread.
#include <QApplication>
#include <QThread>

#include <gtest/gtest.h>

#include "testing/WaitUntil.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests (CTest's discovery, with no X server at hand) needs no application.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  QApplication application(argc, argv);
  ks_testing::SetWaitPump([] {
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      // A running event loop would also carry out deleteLater; processEvents alone does not.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  });
  const int result = RUN_ALL_TESTS();
  ks_testing::SetWaitPump(nullptr);
  return result;
}

// Qt makes its platform objects (screen, cursor) once per process, with the first application, and
// never frees them. Full stacks let the suppression name the place they are made.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:QGuiApplicationPrivate::createPlatformIntegration\n";
}
