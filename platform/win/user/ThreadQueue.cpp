/*
 * Keeps each thread's message queue: posted messages, sent messages, raw input, paint requests,
 * timers and a quit flag, all under one mutex, with a MessageWaiter the owner blocks on. Other
 * threads post, send, add input or request paint, and each of these wakes the owner. In next, the
 * owner first serves sent messages, then returns posted messages, WM_QUIT, routed input, WM_PAINT
 * and WM_TIMER in that order. A sender blocks in deliverAndWait while serving its own queue's
 * sends until complete wakes it. Closing at thread exit completes the pending sends with 0.
 */
#include "user/ThreadQueue.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>

#include "kernel/Time.h"
#include "user/InputRouter.h"
#include "user/WindowTable.h"
#include "user/WindowTree.h"

namespace winport {

namespace {

// The waiter of threads without an event dispatcher.
class ConditionWaiter : public MessageWaiter {
 public:
  // Callers loop and recheck their condition, so a spurious wake-up or reaching the deadline only
  // costs one more pass.
  void wait(std::unique_lock<std::mutex>& lock, Deadline deadline) override {
    if (deadline) {
      m_condition.wait_until(lock, *deadline);
    } else {
      m_condition.wait(lock);
    }
  }
  void wake() override { m_condition.notify_one(); }

 private:
  std::condition_variable m_condition;
};

// Closes the thread's queue when the thread ends.
struct QueueHolder {
  std::shared_ptr<ThreadQueue> queue;
  // Runs at thread exit through the thread_local, so the sends still queued here are completed and
  // their senders stop waiting.
  ~QueueHolder() {
    if (queue) queue->close();
  }
};

thread_local QueueHolder t_queue;

// Used as a window filter, it passes only messages whose window is null.
const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));

// A null window filter passes any window. A 0/0 range passes any message; any other range is
// inclusive, so 0x100..0x108 passes both 0x100 and 0x108.
bool Passes(HWND messageWindow, UINT message, HWND window, UINT filterMin, UINT filterMax) {
  if (window == kThreadMessagesOnly) {
    if (messageWindow != nullptr) return false;
  } else if (window != nullptr && messageWindow != window) {
    return false;
  }
  return (filterMin == 0 && filterMax == 0) || (message >= filterMin && message <= filterMax);
}

// Thread timers (null window) take ids from this process-wide counter starting at 1, so ids stay
// distinct across threads.
std::atomic<UINT_PTR> g_nextThreadTimerId {1};

}  // namespace

DWORD CurrentThreadId() {
  // Cached per thread, so the gettid system call runs once per thread.
  thread_local const DWORD id = static_cast<DWORD>(syscall(SYS_gettid));
  return id;
}

std::shared_ptr<ThreadQueue> ThreadQueue::current() {
  // Created on a thread's first call. The thread_local holder closes it at thread exit, while
  // other threads may keep their shared_ptr past that.
  if (!t_queue.queue) t_queue.queue = std::make_shared<ThreadQueue>(CurrentThreadId());
  return t_queue.queue;
}

ThreadQueue::ThreadQueue(DWORD threadId) : m_threadId(threadId), m_waiter(std::make_unique<ConditionWaiter>()) {}

ThreadQueue::~ThreadQueue() = default;

// The caller holds m_lock. Repeated wakes collapse into one until the owner clears the flag just
// before it waits again.
void ThreadQueue::wakeLocked() {
  if (m_wakePending) return;
  m_wakePending = true;
  m_waiter->wake();
}

bool ThreadQueue::post(const MSG& message) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_closed) return false;
  m_posted.push_back(message);
  wakeLocked();
  return true;
}

void ThreadQueue::addInput(const RawInput& input) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_closed) return;
  const bool move = input.kind == RawInput::Kind::MouseMove;
  // A move following a queued move replaces it in place without another wake, so only the latest
  // pointer position is kept.
  if (move && !m_rawInput.empty() && m_rawInput.back().kind == RawInput::Kind::MouseMove) {
    m_rawInput.back() = input;
    return;
  }
  m_rawInput.push_back(input);
  wakeLocked();
}

void ThreadQueue::requestPaint(HWND window) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_closed) return;
  // Each window is listed once however often it is invalidated; the update rectangle itself is
  // read from the window table.
  if (std::find(m_paintWindows.begin(), m_paintWindows.end(), window) == m_paintWindows.end()) {
    m_paintWindows.push_back(window);
  }
  wakeLocked();
}

void ThreadQueue::forgetWindow(HWND window) {
  std::lock_guard<std::mutex> lock(m_lock);
  // Only input and paint requests are dropped here; posted messages stay, and timers go through
  // killWindowTimers.
  m_rawInput.erase(std::remove_if(m_rawInput.begin(), m_rawInput.end(),
                                  [window](const RawInput& input) { return input.window == window; }),
                   m_rawInput.end());
  m_paintWindows.erase(std::remove(m_paintWindows.begin(), m_paintWindows.end(), window), m_paintWindows.end());
}

void ThreadQueue::postQuit(int exitCode) {
  std::lock_guard<std::mutex> lock(m_lock);
  // Only one quit is held, so a later call overwrites the exit code; next returns WM_QUIT only
  // when no posted message passes the filter.
  m_quitPending = true;
  m_quitCode = exitCode;
  wakeLocked();
}

LRESULT ThreadQueue::send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto sent = std::make_shared<SentMessage>();
  sent->window = window;
  sent->message = message;
  sent->wParam = wParam;
  sent->lParam = lParam;
  // Gives 0 when the target queue was already closed, or when it closed before handling the
  // message.
  return deliverAndWait(sent) ? sent->result : 0;
}

bool ThreadQueue::runOnOwner(std::function<void()> work) {
  auto sent = std::make_shared<SentMessage>();
  sent->work = std::move(work);
  // delivered tells work that ran apart from a send that close completed without running it.
  return deliverAndWait(sent) && sent->delivered;
}

bool ThreadQueue::deliverAndWait(const std::shared_ptr<SentMessage>& sent) {
  // Completion wakes the sender through its own queue, which is created here if needed.
  const std::shared_ptr<ThreadQueue> sender = current();
  sent->sender = sender;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_closed) return false;
    m_sent.push_back(sent);
    wakeLocked();
  }
  // Serving our own incoming sends while we wait keeps two threads that send to each other going.
  for (;;) {
    sender->deliverSentMessages();
    std::unique_lock<std::mutex> lock(sender->m_lock);
    if (sent->done) return true;
    // Sends arrived for the waiting thread: serve them before sleeping.
    if (!sender->m_sent.empty()) continue;
    // The flag is cleared under the lock before waiting, so a completion or new send after this
    // point wakes the thread again.
    sender->m_wakePending = false;
    sender->m_waiter->wait(lock, std::nullopt);
  }
}

void ThreadQueue::deliverSentMessages() {
  for (;;) {
    std::shared_ptr<SentMessage> sent;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      if (m_sent.empty()) return;
      // The lock is released before the work or window procedure runs, so that it may post, send
      // or re-enter this queue.
      sent = std::move(m_sent.front());
      m_sent.pop_front();
    }
    // Set before running. close completes only the sends still in the deque, and those never have
    // it set.
    sent->delivered = true;
    if (sent->work) {
      sent->work();
      complete(sent, 0);
    } else {
      complete(sent, CallWindow(sent->window, sent->message, sent->wParam, sent->lParam));
    }
  }
}

void ThreadQueue::complete(const std::shared_ptr<SentMessage>& sent, LRESULT result) {
  // Result and done are written under the sender's lock, the same lock deliverAndWait checks done
  // under, so the wake cannot be missed.
  ThreadQueue& sender = *sent->sender;
  std::lock_guard<std::mutex> lock(sender.m_lock);
  sent->result = result;
  sent->done = true;
  sender.wakeLocked();
}

bool ThreadQueue::takePostedLocked(MSG* message, HWND window, UINT filterMin, UINT filterMax, bool remove) {
  const auto found = std::find_if(m_posted.begin(), m_posted.end(), [&](const MSG& m) {
    return Passes(m.hwnd, m.message, window, filterMin, filterMax);
  });
  if (found == m_posted.end()) return false;
  *message = *found;
  // When only peeking, the message stays in place; the first match in posting order is returned
  // either way.
  if (remove) m_posted.erase(found);
  return true;
}

bool ThreadQueue::takeTimerLocked(MSG* message, HWND window, UINT filterMin, UINT filterMax, bool remove) {
  const Clock::time_point now = Clock::now();
  for (Timer& timer : m_timers) {
    // A due timer becomes pending and stays so until retrieved, so a timer that elapses several
    // times before retrieval yields one WM_TIMER.
    if (!timer.pending && timer.due <= now) timer.pending = true;
  }
  for (Timer& timer : m_timers) {
    if (!timer.pending || !Passes(timer.window, WM_TIMER, window, filterMin, filterMax)) continue;
    *message = MSG {timer.window, WM_TIMER, timer.id, reinterpret_cast<LPARAM>(timer.proc), GetTickCount(), {}};
    if (remove) {
      timer.pending = false;
      // The next period counts from retrieval: a 100 ms timer first due at 100 ms and retrieved at
      // 250 ms is next due at 350 ms.
      timer.due = now + timer.interval;
    }
    return true;
  }
  return false;
}

MessageWaiter::Deadline ThreadQueue::nextTimerDueLocked() const {
  MessageWaiter::Deadline earliest;
  for (const Timer& timer : m_timers) {
    // Pending timers can already be retrieved and need no deadline; with none left the wait has no
    // time limit.
    if (!timer.pending && (!earliest || timer.due < *earliest)) earliest = timer.due;
  }
  return earliest;
}

bool ThreadQueue::takePaintLocked(MSG* message, HWND window, UINT filterMin, UINT filterMax) {
  for (auto it = m_paintWindows.begin(); it != m_paintWindows.end();) {
    const std::optional<WindowData> data = WindowTable::instance().snapshot(*it);
    // Destroyed windows, and windows with nothing left to paint, drop out of the list.
    if (!data || IsRectEmptyArea(data->updateRect)) {
      it = m_paintWindows.erase(it);
      continue;
    }
    // A hidden window keeps its update region and is painted once it shows.
    if (IsShown(*it) && Passes(*it, WM_PAINT, window, filterMin, filterMax)) {
      *message = MSG {*it, WM_PAINT, 0, 0, GetTickCount(), {}};
      return true;
    }
    ++it;
  }
  return false;
}

bool ThreadQueue::routeInput(std::unique_lock<std::mutex>& lock) {
  // Only one routed message is held at a time. m_routing stops a re-entrant next, from a procedure
  // that runs during routing, from routing again.
  if (m_routed || m_routing || m_rawInput.empty()) return false;
  const RawInput raw = m_rawInput.front();
  m_rawInput.pop_front();
  m_routing = true;
  // Routing sends WM_NCHITTEST and WM_SETCURSOR: window procedures run, so the lock must be free.
  lock.unlock();
  std::optional<MSG> routed = RouteInput(raw, m_input);
  lock.lock();
  m_routing = false;
  // RouteInput may yield nothing; the raw input is then consumed without producing a message.
  m_routed = routed;
  return true;
}

bool ThreadQueue::next(MSG* message, HWND window, UINT filterMin, UINT filterMax, bool remove, bool wait) {
  // A call that does not wait always pumps; a waiting call lets the waiter decide by the time
  // since its last pump.
  m_waiter->pumpPending(!wait);
  for (;;) {
    deliverSentMessages();
    std::unique_lock<std::mutex> lock(m_lock);
    // Sends that arrived between delivery and taking the lock are served first.
    if (!m_sent.empty()) continue;
    if (takePostedLocked(message, window, filterMin, filterMax, remove)) return true;
    if (m_quitPending) {
      *message = MSG {nullptr, WM_QUIT, static_cast<WPARAM>(m_quitCode), 0, GetTickCount(), {}};
      if (remove) m_quitPending = false;
      return true;
    }
    if (routeInput(lock)) continue;  // a message may have been posted or sent meanwhile
    // A routed message the filter rejects stays held, and no further input is routed until it is
    // retrieved.
    if (m_routed && Passes(m_routed->hwnd, m_routed->message, window, filterMin, filterMax)) {
      *message = *m_routed;
      if (remove) m_routed.reset();
      return true;
    }
    if (takePaintLocked(message, window, filterMin, filterMax)) return true;
    if (takeTimerLocked(message, window, filterMin, filterMax, remove)) return true;
    if (!wait) return false;
    // Cleared under the lock so that any post after this point wakes the waiter; the wait ends at
    // the earliest timer that is not yet pending.
    m_wakePending = false;
    m_waiter->wait(lock, nextTimerDueLocked());
  }
}

UINT_PTR ThreadQueue::setTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  // The requested elapse is clamped to the USER_TIMER minimum and maximum.
  const std::chrono::milliseconds interval(std::clamp(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM));
  std::lock_guard<std::mutex> lock(m_lock);
  const auto existing = std::find_if(m_timers.begin(), m_timers.end(),
                                     [&](const Timer& t) { return t.window == window && t.id == id; });
  // A new thread timer ignores the id given and takes a fresh one. Setting an existing (window,
  // id) pair restarts it with the new interval and proc.
  if (window == nullptr && existing == m_timers.end()) id = g_nextThreadTimerId.fetch_add(1);
  const Timer timer {window, id, interval, proc, Clock::now() + interval, false};
  if (existing != m_timers.end()) {
    *existing = timer;
  } else {
    m_timers.push_back(timer);
  }
  wakeLocked();  // a waiting owner must learn the new deadline
  // A window timer stored under id 0 still reports 1, so the return value is nonzero.
  return window != nullptr && id == 0 ? 1 : id;
}

bool ThreadQueue::killTimer(HWND window, UINT_PTR id) {
  std::lock_guard<std::mutex> lock(m_lock);
  const auto found = std::find_if(m_timers.begin(), m_timers.end(),
                                  [&](const Timer& t) { return t.window == window && t.id == id; });
  if (found == m_timers.end()) return false;
  m_timers.erase(found);
  return true;
}

void ThreadQueue::killWindowTimers(HWND window) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_timers.erase(std::remove_if(m_timers.begin(), m_timers.end(), [&](const Timer& t) { return t.window == window; }),
                 m_timers.end());
}

TIMERPROC ThreadQueue::timerProc(HWND window, UINT_PTR id) const {
  std::lock_guard<std::mutex> lock(m_lock);
  for (const Timer& timer : m_timers) {
    if (timer.window == window && timer.id == id) return timer.proc;
  }
  return nullptr;
}

void ThreadQueue::setWaiter(std::unique_ptr<MessageWaiter> waiter) {
  std::lock_guard<std::mutex> lock(m_lock);
  // Null restores the condition-variable waiter; the pending flag is reset so that the new waiter
  // receives the next wake.
  m_waiter = waiter ? std::move(waiter) : std::make_unique<ConditionWaiter>();
  m_wakePending = false;
}

void ThreadQueue::close() {
  std::deque<std::shared_ptr<SentMessage>> orphaned;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_closed = true;
    // The orphans are completed after the lock is released, because complete takes each sender's
    // lock and that may be this queue's own.
    orphaned.swap(m_sent);
    m_posted.clear();
    m_timers.clear();
    m_rawInput.clear();
    m_routed.reset();
    m_paintWindows.clear();
  }
  for (const std::shared_ptr<SentMessage>& sent : orphaned) complete(sent, 0);
}

// Installs the waiter on the calling thread's queue, creating that queue if needed.
void SetMessageWaiter(std::unique_ptr<MessageWaiter> waiter) { ThreadQueue::current()->setWaiter(std::move(waiter)); }

}  // namespace winport
