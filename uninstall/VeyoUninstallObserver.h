#pragma once
// How the worker threads report back to the control. Every operation is called on a worker thread.

#include <string>

class VeyoUninstallObserver {
 public:
  virtual ~VeyoUninstallObserver() = default;
  // The client still runs from the installation folder (called again after each retry).
  virtual void onClientRunning() = 0;
  // The client does not run: the removal may go on.
  virtual void onClientExited() = 0;
  virtual void onProgress(const std::u16string& text, int done, int total) = 0;
  // The file work has ended, whatever it left behind.
  virtual void onCleanFinished() = 0;
};
