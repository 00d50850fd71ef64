/*
 * Makes each window on its first show and notes its handle, so worker threads reach the windows
 * only by posting to those handles. A post made before a window is shown, or when it could not be
 * made, is dropped.
 */
#include "VeyoUninstallView.h"

#include "UninstallMessages.h"
#include "VeyoMainWindow.h"
#include "VeyoPromptWindow.h"
#include "user/MessageQueue.h"
#include "user/Placement.h"

namespace {

template <typename Window>
Window* MakeWindow() {
  return ksCast<Window>(Window::staticClassRecord()->create());
}

// A null handle means the window was never shown or could not be made, so nothing is posted.
void Post(HWND window, UINT message) {
  if (window != nullptr) PostMessageW(window, message, 0, 0);
}

}  // namespace

VeyoUninstallView::VeyoUninstallView() = default;

VeyoUninstallView::~VeyoUninstallView() {
  delete m_main;
  delete m_prompt;
}

void VeyoUninstallView::showPrompt() {
  if (m_prompt == nullptr) m_prompt = MakeWindow<VeyoPromptWindow>();
  if (m_prompt == nullptr) return;
  m_prompt->setControl(m_control);
  m_prompt->show(SW_SHOWNORMAL);
  // The handle is noted only after the window shows; worker threads read it through the atomic.
  m_promptHandle = m_prompt->winId();
}

void VeyoUninstallView::showRetry(const std::u16string&) { Post(m_promptHandle, WM_UNINSTALL_RETRY); }

void VeyoUninstallView::closePrompt() { Post(m_promptHandle, WM_UNINSTALL_CLOSE_PROMPT); }

void VeyoUninstallView::showMainWindow() {
  if (m_main == nullptr) m_main = MakeWindow<VeyoMainWindow>();
  if (m_main == nullptr) return;
  m_main->setPayloads(&m_payloads);
  m_main->show(SW_SHOWNORMAL);
  m_mainHandle = m_main->winId();
}

void VeyoUninstallView::postProgress(const std::u16string& text, int done, int total) {
  // The share done goes as a fraction: 3 of 12 files gives 0.25.
  m_payloads.post(m_mainHandle, text, static_cast<double>(done) / static_cast<double>(total));
}

void VeyoUninstallView::postLeft(const std::u16string& path, int total) {
  // The count of left paths travels as the payload's double, next to the path.
  m_payloads.post(m_mainHandle, WM_UNINSTALL_LEFT, path, static_cast<double>(total));
}

void VeyoUninstallView::postFinished() { Post(m_mainHandle, WM_UNINSTALL_FINISHED); }

void VeyoUninstallView::setControl(VeyoUninstallControl* control) { m_control = control; }
