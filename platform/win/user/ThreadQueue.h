#pragma once
// One thread's message queue: posted messages, messages sent from other threads, the quit flag, raw
// input, the windows waiting for WM_PAINT and the timer table, under one lock. Any thread may post
// or send to it; only the owning thread takes messages out. Retrieval order: sent (delivered),
// posted, WM_QUIT, input, WM_PAINT, WM_TIMER. A wake-pending flag, changed only under the lock,
// keeps posters from waking the owner again while an earlier wake is still on its way. Internal to
// the window system.

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "base/WinTypes.h"
#include "user/InputState.h"
#include "user/MessageWaiter.h"
#include "user/Messages.h"
#include "user/RawInput.h"

namespace winport {

class ThreadQueue : public std::enable_shared_from_this<ThreadQueue> {
 public:
  // The calling thread's queue, made on first use; it closes when the thread ends.
  static std::shared_ptr<ThreadQueue> current();

  explicit ThreadQueue(DWORD threadId);
  ~ThreadQueue();
  ThreadQueue(const ThreadQueue&) = delete;
  ThreadQueue& operator=(const ThreadQueue&) = delete;

  DWORD threadId() const { return m_threadId; }

  // Any thread. False once the owning thread has ended.
  bool post(const MSG& message);
  // Any thread but the owner: runs the message on the owner and waits for its result, serving the
  // calling thread's own incoming sent messages meanwhile. 0 when the owner ends first.
  LRESULT send(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // Any thread but the owner: runs the work on the owner as a sent message would run, and waits
  // for it in the same way. False (and nothing run) when the owner has ended.
  bool runOnOwner(std::function<void()> work);

  // Any thread: input recorded for the owner; a move replaces a move still waiting.
  void addInput(const RawInput& input);
  // Any thread: the window has an update region; WM_PAINT comes while it is visible and not empty.
  void requestPaint(HWND window);

  // Owning thread only.
  void postQuit(int exitCode);
  // Takes (or, without remove, copies) the next message that passes the filter; waits when asked.
  // False when wait is off and nothing passes. Pending Qt events run first (always when peeking).
  bool next(MSG* message, HWND window, UINT filterMin, UINT filterMax, bool remove, bool wait);
  InputState& input() { return m_input; }
  // Drops the raw and routed input of the window (it is being destroyed).
  void forgetWindow(HWND window);
  UINT_PTR setTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc);
  bool killTimer(HWND window, UINT_PTR id);
  void killWindowTimers(HWND window);
  // The procedure of a live timer, so that WM_TIMER never calls an address a message made up.
  TIMERPROC timerProc(HWND window, UINT_PTR id) const;
  void setWaiter(std::unique_ptr<MessageWaiter> waiter);

  // Called once, on the owning thread, as it ends: later posts fail, waiting senders get 0.
  void close();

 private:
  using Clock = std::chrono::steady_clock;

  struct SentMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::function<void()> work;  // runs in place of the window's procedure when set
    bool delivered = false;      // the owner ran it (rather than dropping it as it ended)
    LRESULT result = 0;
    bool done = false;  // under the sender's lock
    std::shared_ptr<ThreadQueue> sender;
  };

  // Queues the message to the owner and waits for it; false when the owner has ended.
  bool deliverAndWait(const std::shared_ptr<SentMessage>& sent);

  struct Timer {
    HWND window;
    UINT_PTR id;
    std::chrono::milliseconds interval;
    TIMERPROC proc;
    Clock::time_point due;
    bool pending;
  };

  void wakeLocked();
  void deliverSentMessages();
  void complete(const std::shared_ptr<SentMessage>& sent, LRESULT result);
  bool takePostedLocked(MSG* message, HWND window, UINT filterMin, UINT filterMax, bool remove);
  bool takeTimerLocked(MSG* message, HWND window, UINT filterMin, UINT filterMax, bool remove);
  bool takePaintLocked(MSG* message, HWND window, UINT filterMin, UINT filterMax);
  // Routes the oldest raw input into m_routed, with the lock released meanwhile. False when there
  // is nothing to route (or routing is already under way further up this thread's stack).
  bool routeInput(std::unique_lock<std::mutex>& lock);
  MessageWaiter::Deadline nextTimerDueLocked() const;

  const DWORD m_threadId;
  mutable std::mutex m_lock;
  std::deque<MSG> m_posted;
  std::deque<std::shared_ptr<SentMessage>> m_sent;
  std::vector<Timer> m_timers;
  std::deque<RawInput> m_rawInput;
  std::optional<MSG> m_routed;         // the input message retrieval has made and not yet removed
  bool m_routing = false;
  std::vector<HWND> m_paintWindows;    // in the order of their first invalidation
  InputState m_input;
  bool m_quitPending = false;
  int m_quitCode = 0;
  bool m_wakePending = false;
  bool m_closed = false;
  std::unique_ptr<MessageWaiter> m_waiter;
};

// The id of the calling thread, as the window system names threads.
DWORD CurrentThreadId();

}  // namespace winport
