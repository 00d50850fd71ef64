#pragma once
// The payloads of the messages from the cleaner thread to the progress window (WM_UNINSTALL_PROGRESS
// and WM_UNINSTALL_LEFT). Each message carries a new text and a new number that belong to the
// message until the window takes them; a post that fails frees them at once, and those never taken
// (the window was closed with messages still queued) are freed with this object, once no thread
// posts any more.
//
// A poster waits while kMaxPending payloads wait for the window (and the window is there to take
// them): the window's list and bar stay close behind the removal, and a fast removal is never held
// back more than the window needs.
//
// Any thread posts; the window takes on the user-interface thread.

#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "base/WinTypes.h"

class ProgressPayloads {
 public:
  struct Payload {
    std::unique_ptr<std::u16string> text;
    // WM_UNINSTALL_PROGRESS: the steps done / the total; WM_UNINSTALL_LEFT: how many were left.
    std::unique_ptr<double> number;
    explicit operator bool() const { return text != nullptr; }
  };

  static constexpr std::size_t kMaxPending = 1024;

  ProgressPayloads() = default;
  ~ProgressPayloads();
  ProgressPayloads(const ProgressPayloads&) = delete;
  ProgressPayloads& operator=(const ProgressPayloads&) = delete;

  // Posts `message` (WM_UNINSTALL_PROGRESS unless said) with a new payload to the window. False,
  // with the payload freed, when the post fails (a null window, or one that is gone).
  bool post(HWND window, const std::u16string& text, double ratio);
  bool post(HWND window, UINT message, const std::u16string& text, double number);
  // Hands the payload of a message over to the caller; empty when the message's pointers are not
  // a payload of ours that is still waiting (made up, or taken already).
  Payload take(WPARAM wParam, LPARAM lParam);
  // Payloads posted and not taken yet.
  std::size_t pending() const;

 private:
  mutable std::mutex m_mutex;
  std::condition_variable m_taken;
  std::map<std::u16string*, double*> m_pending;  // owned
};
