#pragma once
// A window class for queue tests: its procedure records each message it receives, with the thread
// it ran on, and answers WM_USER + n with n * 10 (after running an optional hook).

#include <functional>
#include <thread>
#include <vector>

#include "user/MessageQueue.h"
#include "user/Window.h"

namespace user_testing {

struct Received {
  HWND window;
  UINT message;
  WPARAM wParam;
  DWORD threadId;
};

class TestWindow {
 public:
  TestWindow();  // on the calling thread
  ~TestWindow();
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  HWND handle() const { return m_handle; }
  const std::vector<Received>& received() const { return m_received; }
  // Runs inside the procedure for messages from WM_USER up.
  std::function<void(UINT message)> onUserMessage;

 private:
  static LRESULT Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HWND m_handle = nullptr;
  std::vector<Received> m_received;
};

DWORD ThisThreadId();

// A thread that posts one message to the window after the delay; join it.
std::thread PostLater(HWND window, UINT message, int delayMilliseconds);

}  // namespace user_testing
