#pragma once
// The pump of webpane's browser thread (thread 1): its tasks, its windows' messages and, when the
// thread is the process's GUI thread, Qt's events, all in one wait (the thread's GetMessageW).
// A modal loop on the thread (a page's script dialog) dispatches the pump's wake-ups to its hidden
// window, whose procedure then runs the thread's tasks: calls from other threads go on meanwhile.

#include <atomic>
#include <memory>

#include "base/WinTypes.h"
#include "vpbase/MessagePump.h"

class BrowserThreadPump final : public base::MessagePump {
 public:
  // On thread 1, before its first task. With no application in the process yet, the thread makes
  // it and becomes the GUI thread. Null when the thread cannot have a window.
  static std::unique_ptr<base::MessagePump> Create();
  ~BrowserThreadPump() override;

  // Any thread.
  void ScheduleWork() override;
  // A task may show a page's dialog: the tasks behind it then run in the dialog's modal loop.
  void WillRunTaskWithMoreWaiting() override { ScheduleWork(); }

 protected:
  bool PollWork() override;
  void WaitForWork(base::TimeTicks next_delayed_work_time) override;

 private:
  explicit BrowserThreadPump(HWND wakeWindow) : m_wakeWindow(wakeWindow) {}

  // Dispatches one message unless it is the pump's own; true when it was a window's.
  bool handle(const struct MSG& message);
  // A wake-up (or the delay timer) that another loop than the pump's own dispatched.
  void workInModalLoop();
  static LRESULT WakeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  const HWND m_wakeWindow;  // a hidden window of thread 1 that wakes it
  std::atomic<bool> m_wakePosted {false};
};
