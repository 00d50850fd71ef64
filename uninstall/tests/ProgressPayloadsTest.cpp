/*
 * Checks the ledger that carries progress payloads posted from a worker to a window. Each payload
 * must be taken once and in posting order. A failed post frees its payload, made-up pointers are
 * refused, and payloads never taken are freed with the ledger. TakingWindow is a real window whose
 * procedure passes each progress message's parameters to take(), then records the text and ratio
 * or counts a refusal. DispatchPending runs the queue on the test's own thread.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "ProgressPayloads.h"
#include "UninstallMessages.h"
#include "kernel/TextConversion.h"
#include "user/MessageQueue.h"
#include "user/Window.h"

namespace {

// A window that takes the payloads of the progress messages it gets, as the progress window does.
class TakingWindow {
 public:
  explicit TakingWindow(ProgressPayloads& payloads) : m_payloads(payloads) {
    // The class is registered once per process by this static initialiser. Each window stores its
    // object in its user data so the shared procedure can find it.
    static const bool registered = [] {
      WNDCLASSEXW windowClass {};
      windowClass.cbSize = sizeof windowClass;
      windowClass.lpfnWndProc = &TakingWindow::Proc;
      windowClass.lpszClassName = u"ProgressPayloadsTestWindow";
      return RegisterClassExW(&windowClass) != 0;
    }();
    EXPECT_TRUE(registered);
    m_handle = CreateWindowExW(0, u"ProgressPayloadsTestWindow", nullptr, 0, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                               nullptr);
    SetWindowLongPtrW(m_handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~TakingWindow() {
    if (IsWindow(m_handle)) DestroyWindow(m_handle);
  }
  HWND handle() const { return m_handle; }

  std::vector<std::pair<std::u16string, double>> taken;
  int refused = 0;

 private:
  static LRESULT Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<TakingWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages that arrive before the user data is set, and every other message, go to the default
    // procedure.
    if (self == nullptr || message != WM_UNINSTALL_PROGRESS) return DefWindowProcW(window, message, wParam, lParam);
    // The payload is true only when the parameter pair matches one waiting in the ledger.
    if (const ProgressPayloads::Payload payload = self->m_payloads.take(wParam, lParam)) {
      self->taken.emplace_back(*payload.text, *payload.number);
    } else {
      ++self->refused;
    }
    return 0;
  }

  ProgressPayloads& m_payloads;
  HWND m_handle = nullptr;
};

void DispatchPending() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

TEST(ProgressPayloads, TheWindowTakesEachPayloadOnceInPostingOrder) {
  ProgressPayloads payloads;
  TakingWindow window(payloads);
  // Posts from another thread, as the worker does. Nothing is taken until the test dispatches.
  std::thread worker([&] {
    for (int i = 1; i <= 50; ++i) EXPECT_TRUE(payloads.post(window.handle(), u"file " + winport::Utf8ToUtf16(std::to_string(i)), i / 50.0));
  });
  worker.join();
  // All fifty stay held in the ledger until the queue runs.
  EXPECT_EQ(payloads.pending(), 50u);
  DispatchPending();
  ASSERT_EQ(window.taken.size(), 50u);
  // The first ratio is 1/50 = 0.02 and the last is 50/50 = 1.0.
  EXPECT_EQ(window.taken.front(), std::make_pair(std::u16string(u"file 1"), 0.02));
  EXPECT_EQ(window.taken.back(), std::make_pair(std::u16string(u"file 50"), 1.0));
  EXPECT_EQ(payloads.pending(), 0u);
}

TEST(ProgressPayloads, AFailedPostFreesItsPayload) {
  ProgressPayloads payloads;
  HWND gone = nullptr;
  {
    TakingWindow window(payloads);
    gone = window.handle();
  }
  // A null handle and a destroyed window both fail, and neither leaves a payload pending.
  EXPECT_FALSE(payloads.post(nullptr, u"no window", 0.5));
  EXPECT_FALSE(payloads.post(gone, u"window gone", 0.5));
  EXPECT_EQ(payloads.pending(), 0u);  // and ASan finds nothing left at exit
}

TEST(ProgressPayloads, PointersThatAreNoWaitingPayloadAreRefused) {
  ProgressPayloads payloads;
  TakingWindow window(payloads);
  std::u16string text = u"made up";
  double ratio = 0.5;
  // Two forged messages: pointers to the test's own text and ratio, and a zero pair. Both must be
  // refused without the text being touched.
  PostMessageW(window.handle(), WM_UNINSTALL_PROGRESS, reinterpret_cast<WPARAM>(&text), reinterpret_cast<LPARAM>(&ratio));
  PostMessageW(window.handle(), WM_UNINSTALL_PROGRESS, 0, 0);
  ASSERT_TRUE(payloads.post(window.handle(), u"real", 0.25));
  // The right text with another ratio is no payload either; the real one is still taken after.
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    // Before the real message is dispatched, its text pointer is tried with a foreign ratio
    // pointer. That must be refused and leave the payload waiting.
    if (message.message == WM_UNINSTALL_PROGRESS && message.wParam != 0 &&
        message.wParam != reinterpret_cast<WPARAM>(&text)) {
      EXPECT_FALSE(payloads.take(message.wParam, reinterpret_cast<LPARAM>(&ratio)));
    }
    DispatchMessageW(&message);
  }
  // Exactly the two forged messages are refused.
  EXPECT_EQ(window.refused, 2);
  ASSERT_EQ(window.taken.size(), 1u);
  EXPECT_EQ(window.taken[0].first, u"real");
  EXPECT_EQ(text, u"made up");
}

// The window closes with messages still queued: nothing takes them, and the ledger frees them as it
// goes (ASan reports a leak otherwise).
TEST(ProgressPayloads, PayloadsNeverTakenGoWithTheLedger) {
  auto payloads = std::make_unique<ProgressPayloads>();
  {
    TakingWindow window(*payloads);
    // The window is destroyed before the queue runs, so none of the hundred reaches take().
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(payloads->post(window.handle(), u"queued", 0.1));
  }
  DispatchPending();
  EXPECT_EQ(payloads->pending(), 100u);
  // Destroying the ledger must free the hundred payloads still pending.
  payloads.reset();
}

}  // namespace
