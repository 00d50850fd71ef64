#include "BrowserThreadPump.h"

#include <algorithm>
#include <chrono>

#include "user/GuiApplication.h"
#include "user/MessageQueue.h"
#include "user/Window.h"
#include "vpbase/MessageLoop.h"

namespace {

constexpr char16_t kWakeClass[] = u"WebpaneBrowserThread";
constexpr UINT kWakeMessage = WM_APP + 0x57;
constexpr UINT_PTR kDelayTimer = 1;

}  // namespace

std::unique_ptr<base::MessagePump> BrowserThreadPump::Create() {
  // The thread that first needs pages makes the application; a thread of a process whose
  // application lives elsewhere runs without Qt and can make no page.
  winport::EnsureGuiApplication();
  if (winport::EnsureWindowClass(kWakeClass, &BrowserThreadPump::WakeWindowProc) == 0) return nullptr;
  const HWND window = CreateWindowExW(0, kWakeClass, u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  if (window == nullptr) return nullptr;
  auto* pump = new BrowserThreadPump(window);
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pump));
  return std::unique_ptr<base::MessagePump>(pump);
}

LRESULT BrowserThreadPump::WakeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* pump = reinterpret_cast<BrowserThreadPump*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (pump != nullptr && (message == kWakeMessage || (message == WM_TIMER && wParam == kDelayTimer))) {
    pump->workInModalLoop();
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void BrowserThreadPump::workInModalLoop() {
  m_wakePosted.store(false);
  KillTimer(m_wakeWindow, kDelayTimer);
  base::MessagePump::Delegate* loop = base::MessageLoop::current();
  if (loop == nullptr) return;
  // One task at a time, each behind a wake-up of its own, so that the modal loop's own messages
  // (its dialog's input) take turns with them.
  base::TimeTicks nextDelayed {};
  bool didWork = loop->DoWork();
  didWork = loop->DoDelayedWork(&nextDelayed) || didWork;
  if (didWork) {
    ScheduleWork();
  } else if (nextDelayed != base::TimeTicks()) {
    const long long left =
      std::chrono::ceil<std::chrono::milliseconds>(nextDelayed - std::chrono::steady_clock::now()).count();
    SetTimer(m_wakeWindow, kDelayTimer, static_cast<UINT>(std::clamp<long long>(left, 1, USER_TIMER_MAXIMUM)),
             nullptr);
  }
}

BrowserThreadPump::~BrowserThreadPump() {
  SetWindowLongPtrW(m_wakeWindow, GWLP_USERDATA, 0);
  DestroyWindow(m_wakeWindow);
}

void BrowserThreadPump::ScheduleWork() {
  // One wake on its way is enough: the loop looks at all its tasks once it is up.
  if (!m_wakePosted.exchange(true)) PostMessageW(m_wakeWindow, kWakeMessage, 0, 0);
}

bool BrowserThreadPump::handle(const MSG& message) {
  if (message.hwnd == m_wakeWindow) {
    if (message.message == kWakeMessage) m_wakePosted.store(false);
    return false;
  }
  // A quit message asks the thread's own loop to end; the numbered thread ends only by StopThread.
  if (message.message == WM_QUIT) return false;
  TranslateMessage(&message);
  DispatchMessageW(&message);
  return true;
}

bool BrowserThreadPump::PollWork() {
  bool didWork = false;
  MSG message {};
  // PeekMessageW also runs the Qt events that are due, so a stream of tasks never starves pages.
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) didWork |= handle(message);
  return didWork;
}

void BrowserThreadPump::WaitForWork(base::TimeTicks next_delayed_work_time) {
  if (next_delayed_work_time != base::TimeTicks()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(next_delayed_work_time -
                                                                   std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    SetTimer(m_wakeWindow, kDelayTimer, static_cast<UINT>(std::min<long long>(left.count(), USER_TIMER_MAXIMUM)),
             nullptr);
  }
  MSG message {};
  if (GetMessageW(&message, nullptr, 0, 0) != -1) handle(message);
  if (next_delayed_work_time != base::TimeTicks()) KillTimer(m_wakeWindow, kDelayTimer);
}
