/*
 * Wraps the Win32 GetMessage loop. Filters and idle handlers are pointers the loop does not own;
 * callers add and remove them, and both lists are walked as copies so a call may change them. The
 * idlePending flag links dispatch to idle time: activity sets it, an empty queue consumes it.
 */
#include "core/KsMessageLoop.h"

#include <algorithm>

#include "user/MessageQueue.h"

namespace {

constexpr UINT kSystemTimer = 0x0118;

// Mouse moves, paints and timer ticks come all the time; they do not start a new idle period.
bool CountsAsActivity(UINT message) { return message != WM_MOUSEMOVE && message != WM_PAINT && message != WM_TIMER && message != kSystemTimer; }

template <typename T>
void Remove(std::vector<T*>& list, T* item) {
  // Removes every registration of the pointer, so adding one twice and removing it once leaves
  // none.
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

}  // namespace

void KsMessageLoop::addMessageFilter(KsMessageFilter* filter) { m_filters.push_back(filter); }

void KsMessageLoop::removeMessageFilter(KsMessageFilter* filter) { Remove(m_filters, filter); }

void KsMessageLoop::addIdleHandler(KsIdleHandler* handler) { m_idleHandlers.push_back(handler); }

void KsMessageLoop::removeIdleHandler(KsIdleHandler* handler) { Remove(m_idleHandlers, handler); }

bool KsMessageLoop::filtered(MSG* message) {
  // A filter may remove itself or another while it runs: walk a copy, newest first.
  const std::vector<KsMessageFilter*> filters = m_filters;
  for (auto filter = filters.rbegin(); filter != filters.rend(); ++filter) {
    if ((*filter)->preTranslateMessage(message)) return true;
  }
  return false;
}

void KsMessageLoop::runIdleHandlers() {
  // A handler that another removes during this round is still called in it.
  const std::vector<KsIdleHandler*> handlers = m_idleHandlers;
  for (KsIdleHandler* handler : handlers) handler->onIdle();
}

int KsMessageLoop::run() {
  MSG message {};
  bool idlePending = true;
  for (;;) {
    // PM_NOREMOVE only looks; the handlers run when nothing is queued, then not again until
    // activity.
    if (idlePending && !PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) {
      runIdleHandlers();
      idlePending = false;
    }
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    // -1 is a GetMessageW failure; the loop just asks again.
    if (got == -1) continue;
    if (got == 0) break;
    if (!filtered(&message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    // After the last click, a stream of mouse moves leaves the flag false, so the idle handlers
    // wait for a key or other real message.
    if (CountsAsActivity(message.message)) idlePending = true;
  }
  // After WM_QUIT, wParam holds the code given to PostQuitMessage.
  return static_cast<int>(message.wParam);
}
