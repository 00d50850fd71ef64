#pragma once
// The uninstaller's windows as the control sees them: the prompt window of the interactive run and
// the progress window of the removal, made and shown on the user-interface thread. The worker
// threads reach them only through the posting operations (showRetry, closePrompt, postProgress,
// postFinished), which post to the window handles that the showing operations noted. A post to a
// window that is not (or no longer) there fails, and its payload is freed at once; payloads posted
// but never taken are freed with the view, after the worker threads are joined.

#include <atomic>
#include <string>

#include "ProgressPayloads.h"
#include "base/WinTypes.h"

class VeyoMainWindow;
class VeyoPromptWindow;
class VeyoUninstallControl;

class VeyoUninstallView {
 public:
  VeyoUninstallView();
  VeyoUninstallView(const VeyoUninstallView&) = delete;
  VeyoUninstallView& operator=(const VeyoUninstallView&) = delete;
  // Deletes the progress window, then the prompt window.
  virtual ~VeyoUninstallView();

  virtual void showPrompt();
  // The text is not used: the prompt shows its own.
  virtual void showRetry(const std::u16string& text);
  virtual void closePrompt();
  virtual void showMainWindow();
  virtual void postProgress(const std::u16string& text, int done, int total);
  virtual void postFinished();
  virtual void setControl(VeyoUninstallControl* control);
  // One thing the removal left (a path), of `total` in all; posted before postFinished.
  virtual void postLeft(const std::u16string& path, int total);

  // Null until shown.
  VeyoPromptWindow* promptWindow() const { return m_prompt; }
  VeyoMainWindow* mainWindow() const { return m_main; }
  const ProgressPayloads& payloads() const { return m_payloads; }

 protected:
  VeyoUninstallControl* m_control = nullptr;  // not owned

 private:
  VeyoPromptWindow* m_prompt = nullptr;  // owned
  VeyoMainWindow* m_main = nullptr;      // owned
  std::atomic<HWND> m_promptHandle {nullptr};
  std::atomic<HWND> m_mainHandle {nullptr};
  ProgressPayloads m_payloads;
};
