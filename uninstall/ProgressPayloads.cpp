#include "ProgressPayloads.h"

#include "UninstallMessages.h"
#include "user/MessageQueue.h"

ProgressPayloads::~ProgressPayloads() {
  for (const auto& [text, ratio] : m_pending) {
    delete text;
    delete ratio;
  }
}

bool ProgressPayloads::post(HWND window, const std::u16string& text, double ratio) {
  return post(window, WM_UNINSTALL_PROGRESS, text, ratio);
}

bool ProgressPayloads::post(HWND window, UINT message, const std::u16string& text, double ratio) {
  // A null window would make it a message to the posting thread's own queue, which no one reads.
  if (window == nullptr) return false;
  auto ownedText = std::make_unique<std::u16string>(text);
  auto ownedRatio = std::make_unique<double>(ratio);
  const WPARAM wParam = reinterpret_cast<WPARAM>(ownedText.get());
  const LPARAM lParam = reinterpret_cast<LPARAM>(ownedRatio.get());
  {
    // Registered before the post: the window may take it before PostMessageW returns.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending.emplace(ownedText.release(), ownedRatio.release());
  }
  if (PostMessageW(window, message, wParam, lParam)) return true;
  take(wParam, lParam);  // freed as it goes out of scope
  return false;
}

ProgressPayloads::Payload ProgressPayloads::take(WPARAM wParam, LPARAM lParam) {
  auto* text = reinterpret_cast<std::u16string*>(wParam);
  auto* ratio = reinterpret_cast<double*>(lParam);
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto found = m_pending.find(text);
  if (found == m_pending.end() || found->second != ratio) return {};
  m_pending.erase(found);
  return {std::unique_ptr<std::u16string>(text), std::unique_ptr<double>(ratio)};
}

std::size_t ProgressPayloads::pending() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_pending.size();
}
