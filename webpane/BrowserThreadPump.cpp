#include "BrowserThreadPump.h"

#include <algorithm>
#include <chrono>

#include "user/GuiApplication.h"
#include "user/MessageQueue.h"
#include "user/Window.h"

namespace {

constexpr char16_t kWakeClass[] = u"WebpaneBrowserThread";
constexpr UINT kWakeMessage = WM_APP + 0x57;
constexpr UINT_PTR kDelayTimer = 1;

}  // namespace

std::unique_ptr<base::MessagePump> BrowserThreadPump::Create() {
  // The thread that first needs pages makes the application; a thread of a process whose
  // application lives elsewhere runs without Qt and can make no page.
  winport::EnsureGuiApplication();
  if (winport::EnsureWindowClass(kWakeClass, DefWindowProcW) == 0) return nullptr;
  const HWND window = CreateWindowExW(0, kWakeClass, u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  if (window == nullptr) return nullptr;
  return std::unique_ptr<base::MessagePump>(new BrowserThreadPump(window));
}

BrowserThreadPump::~BrowserThreadPump() { DestroyWindow(m_wakeWindow); }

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
