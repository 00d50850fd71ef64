#pragma once
// A WebBrowser control in a container for each test: made by its programmatic name, placed in a
// parent window of 400x300, with the test's event log advised and a fresh home folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/EventLog.h"
#include "support/RecordingExternal.h"
#include "support/TestContainer.h"
#include "testing/TempHome.h"
#include "webcontrol/WebBrowser2.h"

namespace webcontrol_testing {

class ControlFixture : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes a page into the home folder and gives its file: URL.
  std::string writePage(const std::string& name, const std::string& html);
  // Navigate2 with only a URL.
  HRESULT navigate(const std::string& url);
  // Waits until the top frame has completed `count` documents since the test began.
  bool waitForTopDocuments(int count);
  // The expression's value as text (or "error: <message>"), evaluated in the top frame.
  std::string evaluate(const std::string& expression);
  // Runs script in the top frame through its window.
  void run(const std::string& script);
  // The control's own window, in which the page shows.
  HWND controlWindow();

  ks_testing::TempHome m_home;
  TestContainer m_container;
  EventLog m_events;
  RecordingExternal m_external;
  HWND m_parent = nullptr;
  IWebBrowser2* m_browser = nullptr;
  DWORD m_cookie = 0;
};

}  // namespace webcontrol_testing
