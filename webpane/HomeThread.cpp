#include "HomeThread.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "user/MessageQueue.h"
#include "user/Window.h"
#include "vpbase/BaseThread.h"
#include "vpbase/Bind.h"
#include "vpbase/Logging.h"
#include "vpbase/WaitableEvent.h"

namespace {

using base::BaseThread;

constexpr BaseThread::ID kThreadOne = BaseThread::WEB_BROWSER_THREAD;

// What a waited task and its poster share: the event is signalled when the task has run, or when
// it is dropped unrun (its thread took no more tasks), so that the poster stops waiting at once.
class WaitState : public base::RefCountedThreadSafe<WaitState> {
 public:
  std::atomic<bool> ran {false};
  base::WaitableEvent done {true, false};

 private:
  friend struct base::DefaultRefCountedThreadSafeTraits<WaitState>;
  ~WaitState() = default;
};

// Signals the event when the task has run, and at the latest when the task is dropped.
class DoneSignal {
 public:
  explicit DoneSignal(base::scoped_refptr<WaitState> state) : m_state(std::move(state)) {}
  ~DoneSignal() { m_state->done.Signal(); }
  DoneSignal(const DoneSignal&) = delete;
  DoneSignal& operator=(const DoneSignal&) = delete;

  void ran() {
    m_state->ran.store(true);
    m_state->done.Signal();
  }

 private:
  base::scoped_refptr<WaitState> m_state;
};

class ThreadOneHome final : public HomeThread {
 public:
  bool IsCurrent() const override { return BaseThread::CurrentlyOn(kThreadOne); }
  bool Post(const char* name, base::Closure task) override {
    return BaseThread::PostTask(kThreadOne, FROM_HERE_WITH_FUNCTION(name), std::move(task));
  }
  // Thread 1 is started and stopped by the browsers that use it.
  void Close() override {}
};

// A hidden window of the home thread carries a wake-up message; its procedure runs the tasks
// queued here. The window holds a reference to this object until it is destroyed.
class WindowHome final : public HomeThread {
 public:
  static base::scoped_refptr<HomeThread> Create();

  bool IsCurrent() const override { return std::this_thread::get_id() == m_thread; }
  bool Post(const char* name, base::Closure task) override;
  void Close() override;

 private:
  static constexpr char16_t kClassName[] = u"WebpaneHomeThread";
  static constexpr UINT kRunTasks = WM_APP + 0x58;
  static constexpr UINT kCloseWindow = WM_APP + 0x59;

  WindowHome() : m_thread(std::this_thread::get_id()) {}

  static LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void runTasks();
  // Drops what is queued; the closures go outside the lock, as their bound values may post again.
  void dropTasks();

  const std::thread::id m_thread;
  HWND m_window = nullptr;
  std::mutex m_lock;  // the fields below
  std::deque<base::Closure> m_tasks;
  bool m_wakePosted = false;
  bool m_closed = false;
};

base::scoped_refptr<HomeThread> WindowHome::Create() {
  if (winport::EnsureWindowClass(kClassName, &WindowHome::Procedure) == 0) return nullptr;
  const HWND window = CreateWindowExW(0, kClassName, u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  if (window == nullptr) {
    LOG(ERROR) << "no window for the browser's thread: other threads cannot reach the browser";
    return nullptr;
  }
  base::scoped_refptr<WindowHome> home(new WindowHome());
  home->m_window = window;
  home->AddRef();  // the window's reference, given back when it is destroyed
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(home.get()));
  return home;
}

LRESULT WindowHome::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* home = reinterpret_cast<WindowHome*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case kRunTasks:
      if (home != nullptr) base::scoped_refptr<WindowHome>(home)->runTasks();
      return 0;
    case kCloseWindow: DestroyWindow(window); return 0;
    case WM_NCDESTROY:
      if (home != nullptr) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        home->Release();
      }
      return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
  }
}

bool WindowHome::Post(const char*, base::Closure task) {
  bool wake = false;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_closed) return false;
    m_tasks.push_back(std::move(task));
    wake = !std::exchange(m_wakePosted, true);
  }
  if (!wake || PostMessageW(m_window, kRunTasks, 0, 0)) return true;
  // The thread has gone: nothing queued here will ever run.
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_closed = true;
  }
  dropTasks();
  return false;
}

void WindowHome::runTasks() {
  std::size_t count = 0;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_wakePosted = false;  // tasks posted from here on wake the thread again
    count = m_tasks.size();
  }
  // Only those queued when the wake came: later ones have a wake of their own on its way.
  for (std::size_t i = 0; i < count; ++i) {
    base::Closure task;
    {
      std::lock_guard<std::mutex> hold(m_lock);
      if (m_tasks.empty()) return;  // closed meanwhile
      task = std::move(m_tasks.front());
      m_tasks.pop_front();
    }
    task.Run();
  }
}

void WindowHome::dropTasks() {
  std::deque<base::Closure> dropped;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    dropped.swap(m_tasks);
  }
}

void WindowHome::Close() {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    if (std::exchange(m_closed, true)) return;
  }
  dropTasks();
  // A window goes on its own thread.
  if (IsCurrent()) {
    DestroyWindow(m_window);
  } else if (!PostMessageW(m_window, kCloseWindow, 0, 0)) {
    LOG(WARNING) << "the window of a browser's thread that has ended stays behind";
  }
}

}  // namespace

base::scoped_refptr<HomeThread> HomeThread::ThreadOne() { return base::MakeRefCounted<ThreadOneHome>(); }

base::scoped_refptr<HomeThread> HomeThread::ThisThread() { return WindowHome::Create(); }

bool HomeThread::PostAndWait(const char* name, base::Closure task, std::int64_t timeoutMs) {
  if (IsCurrent()) {
    // Waiting here for this very thread would never end.
    task.Run();
    return true;
  }
  auto state = base::MakeRefCounted<WaitState>();
  auto signal = std::make_shared<DoneSignal>(state);
  // The task's bound values go with the posted closure, on the home thread once it has run.
  if (!Post(name, base::Bind([task = std::move(task), signal] {
        task.Run();
        signal->ran();
      }))) {
    return false;
  }
  signal.reset();
  return state->done.TimedWait(timeoutMs) && state->ran.load();
}
