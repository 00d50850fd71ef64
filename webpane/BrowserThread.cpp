#include "BrowserThread.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "BrowserThreadPump.h"
#include "VPWebBrowserImpl.h"
#include "user/GuiApplication.h"
#include "user/MessageQueue.h"
#include "vpbase/BaseThread.h"
#include "vpbase/Bind.h"
#include "vpbase/Logging.h"
#include "webcontrol/PageCallScope.h"
#include "webcontrol/PageStatics.h"

namespace {

using base::BaseThread;

constexpr BaseThread::ID kThread = BaseThread::WEB_BROWSER_THREAD;
// How long the exit handler waits for the thread to take its pages down: far longer than that
// takes, unless a page's script never returns.
constexpr std::int64_t kExitAnswerMs = 5000;

struct ThreadState {
  // Held across a whole start or stop of the thread; the thread's own tasks never take it.
  std::mutex startStop;
  std::mutex lock;  // the fields below
  int browsers = 0;
  bool running = false;
  bool exitHandlerSet = false;
  std::vector<VPWebBrowserImpl*> pages;
};

ThreadState& State() {
  static auto* state = new ThreadState();  // never destroyed: the exit handler uses it
  return *state;
}

// Set on the thread itself as it starts.
std::atomic<bool> g_ownsApplication {false};

std::unique_ptr<base::MessagePump> MakePump() {
  std::unique_ptr<base::MessagePump> pump = BrowserThreadPump::Create();
  g_ownsApplication.store(winport::IsGuiThread());
  // Before the exit handler is registered (once the thread runs), so that it runs before their
  // destructors.
  if (g_ownsApplication.load()) webcontrol::MakePageStatics();
  return pump;
}

// The application goes once the thread is out of every page call: a page's dialog may be on the
// stack, its modal loop running this task (the thread stops only once its queue is idle).
void DropApplication() {
  if (!g_ownsApplication.load()) return;
  if (webcontrol::PageCallScope::Active()) {
    BaseThread::PostTask(kThread, FROM_HERE_WITH_FUNCTION("BrowserThread::DropApplication"),
                         base::Bind(&DropApplication));
    return;
  }
  // Pages whose end waited for their calls are on Qt's queue: PeekMessageW runs it first.
  MSG message {};
  PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
  winport::DestroyGuiApplication();
}

// On the thread at exit: its pages go first, the application after them.
void DropPagesAndApplication() {
  std::vector<VPWebBrowserImpl*> pages;
  {
    std::lock_guard<std::mutex> hold(State().lock);
    pages = State().pages;
  }
  for (VPWebBrowserImpl* page : pages) page->DestroyBrowser();
  DropApplication();
}

void StopThread() {
  base::BaseThreadRunner::StopThread(kThread);
  base::StartUpMain::ShutdownBaseLib();
}

void StopAtExit() {
  ThreadState& state = State();
  std::lock_guard<std::mutex> stopping(state.startStop);
  {
    std::lock_guard<std::mutex> hold(state.lock);
    if (!state.running || BaseThread::CurrentlyOn(kThread)) return;
    state.running = false;
  }
  // A page script that never returns holds the thread for good: it cannot be stopped, and waiting
  // for it would hold the process's exit for ever. It is left to end with the process.
  if (!BaseThread::PostWaitableTask(kThread, FROM_HERE_WITH_FUNCTION("BrowserThread::StopAtExit"),
                                    base::Bind(&DropPagesAndApplication), kExitAnswerMs)) {
    LOG(ERROR) << "at exit the browser thread did not answer in " << kExitAnswerMs
               << " ms (a page script that never returns?): it is left to end with the process";
    return;
  }
  StopThread();
}

}  // namespace

bool BrowserThread::Acquire() {
  ThreadState& state = State();
  if (BaseThread::CurrentlyOn(kThread)) {
    std::lock_guard<std::mutex> hold(state.lock);
    ++state.browsers;
    return true;
  }
  std::lock_guard<std::mutex> starting(state.startStop);
  {
    std::lock_guard<std::mutex> hold(state.lock);
    if (state.running) {
      ++state.browsers;
      return true;
    }
  }
  base::StartUpMain::StartupBaseLib();
  if (base::BaseThreadRunner::StartThread(kThread, &MakePump) != 0) {
    base::StartUpMain::ShutdownBaseLib();
    LOG(ERROR) << "the browser thread cannot start";
    return false;
  }
  std::lock_guard<std::mutex> hold(state.lock);
  state.running = true;
  ++state.browsers;
  if (!state.exitHandlerSet) {
    // Registered after the statics of every library loaded so far and of those the thread made as
    // it started: it runs before their destructors.
    std::atexit(&StopAtExit);
    state.exitHandlerSet = true;
  }
  return true;
}

void BrowserThread::Release() {
  ThreadState& state = State();
  if (BaseThread::CurrentlyOn(kThread)) {
    // A thread cannot stop itself: it runs on until a later browser's end or the exit handler.
    std::lock_guard<std::mutex> hold(state.lock);
    if (state.browsers > 0) --state.browsers;
    return;
  }
  std::lock_guard<std::mutex> stopping(state.startStop);
  {
    std::lock_guard<std::mutex> hold(state.lock);
    if (state.browsers > 0) --state.browsers;
    if (state.browsers > 0 || !state.running || g_ownsApplication.load()) return;
    state.running = false;
  }
  StopThread();
}

void BrowserThread::Register(VPWebBrowserImpl* browser) {
  std::lock_guard<std::mutex> hold(State().lock);
  State().pages.push_back(browser);
}

void BrowserThread::Unregister(VPWebBrowserImpl* browser) {
  std::lock_guard<std::mutex> hold(State().lock);
  std::vector<VPWebBrowserImpl*>& pages = State().pages;
  pages.erase(std::remove(pages.begin(), pages.end(), browser), pages.end());
}
