#pragma once
// The uninstaller's windows as the control sees them: the prompt window of the interactive run and
// the progress window of the removal.
//
// Until the widget engine's windows arrive, this is a stand-in that shows nothing and writes what it
// would show to standard error. The operations that post (showRetry, closePrompt, postProgress,
// postFinished) are called on worker threads; the others on the main thread.

#include <mutex>
#include <string>

class VeyoUninstallControl;

class VeyoUninstallView {
 public:
  VeyoUninstallView() = default;
  VeyoUninstallView(const VeyoUninstallView&) = delete;
  VeyoUninstallView& operator=(const VeyoUninstallView&) = delete;
  virtual ~VeyoUninstallView() = default;

  virtual void showPrompt();
  virtual void showRetry(const std::u16string& text);
  virtual void closePrompt();
  virtual void showMainWindow();
  virtual void postProgress(const std::u16string& text, int done, int total);
  virtual void postFinished();
  virtual void setControl(VeyoUninstallControl* control);

 protected:
  VeyoUninstallControl* m_control = nullptr;  // not owned

 private:
  void show(const std::string& what);
  std::mutex m_outputMutex;
};
