#include "window/KsWindowAdapter.h"

#include "user/Painting.h"

namespace {

KsWindowAdapter::MessageHook& Hook() {
  static KsWindowAdapter::MessageHook hook;
  return hook;
}

}  // namespace

void KsWindowAdapter::setMessageHookForTesting(MessageHook hook) { Hook() = std::move(hook); }

void KsWindowAdapter::attach(KsWindow* window, HWND handle, KsRttiObject* owner) {
  m_window = window;
  m_handle = handle;
  m_owner = owner;
  m_attached = true;
}

void KsWindowAdapter::clearOwner() {
  m_owner = nullptr;
  m_window = nullptr;
}

void KsWindowAdapter::onShow(int) {}

void KsWindowAdapter::invalidate(const KsRect& rect) {
  if (m_handle == nullptr) return;
  if (rect.right >= rect.left && rect.bottom >= rect.top) {
    const RECT area {rect.left, rect.top, rect.right + 1, rect.bottom + 1};
    InvalidateRect(m_handle, &area, TRUE);
  } else {
    InvalidateRect(m_handle, nullptr, TRUE);
  }
}

void KsWindowAdapter::paint(HDC, const RECT*) {}

bool KsWindowAdapter::processMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // A copy: the hook may replace itself while it runs.
  const MessageHook hook = Hook();
  return hook && hook(window, message, wParam, lParam, result);
}
