#pragma once
// A browser without own thread for each test, made on the test's (GUI) thread in a parent window of
// 400x300, with the test's event sink and external object advised, in a fresh home folder.

#include <gtest/gtest.h>

#include <string>

#include "VPWebBrowser.h"
#include "support/HostExternal.h"
#include "support/RecordingBrowserEvents.h"
#include "testing/TempHome.h"

namespace webpane_testing {

class BrowserFixture : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string writePage(const std::string& name, const std::string& html);
  // Waits until the top frame has completed `count` documents since the test began.
  bool waitForTopDocuments(int count);
  // The value of a script expression in the page, through a page function.
  std::u16string evaluate(const std::u16string& expression);

  ks_testing::TempHome m_home;
  RecordingBrowserEvents m_events;
  HostExternal m_external;
  HWND m_parent = nullptr;
  IVPWebBrowser* m_browser = nullptr;
};

}  // namespace webpane_testing
