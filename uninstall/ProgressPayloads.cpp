#include "ProgressPayloads.h"

#include <chrono>

#include "UninstallMessages.h"
#include "user/MessageQueue.h"
#include "user/Window.h"

namespace {

// How long a waiting poster sleeps before it looks again whether the window is still there.
constexpr std::chrono::milliseconds kRoomWait{50};

}  // namespace

ProgressPayloads::~ProgressPayloads() {
  for (const auto& [text, number] : m_pending) {
    delete text;
    delete number;
  }
}

bool ProgressPayloads::post(HWND window, const std::u16string& text, double ratio) {
  return post(window, WM_UNINSTALL_PROGRESS, text, ratio);
}

bool ProgressPayloads::post(HWND window, UINT message, const std::u16string& text, double number) {
  // A null window would make it a message to the posting thread's own queue, which no one reads.
  if (window == nullptr) return false;
  auto ownedText = std::make_unique<std::u16string>(text);
  auto ownedNumber = std::make_unique<double>(number);
  const WPARAM wParam = reinterpret_cast<WPARAM>(ownedText.get());
  const LPARAM lParam = reinterpret_cast<LPARAM>(ownedNumber.get());
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    // A window that is gone takes nothing: its poster must not wait for it.
    while (m_pending.size() >= kMaxPending && IsWindow(window)) m_taken.wait_for(lock, kRoomWait);
    // Registered before the post: the window may take it before PostMessageW returns.
    m_pending.emplace(ownedText.release(), ownedNumber.release());
  }
  if (PostMessageW(window, message, wParam, lParam)) return true;
  take(wParam, lParam);  // freed as it goes out of scope
  return false;
}

ProgressPayloads::Payload ProgressPayloads::take(WPARAM wParam, LPARAM lParam) {
  auto* text = reinterpret_cast<std::u16string*>(wParam);
  auto* number = reinterpret_cast<double*>(lParam);
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto found = m_pending.find(text);
  if (found == m_pending.end() || found->second != number) return {};
  m_pending.erase(found);
  m_taken.notify_one();
  return {std::unique_ptr<std::u16string>(text), std::unique_ptr<double>(number)};
}

std::size_t ProgressPayloads::pending() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_pending.size();
}
