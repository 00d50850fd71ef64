#pragma once
// The engine's message loop: each message is first offered to the message filters, newest first;
// a message no filter takes is translated and dispatched. Whenever the queue runs dry after a
// message that counts as activity, the idle handlers run once. Runs on the user-interface thread.

#include <vector>

#include "user/Messages.h"

class KsMessageFilter {
 public:
  // True when the filter has handled the message and it must not be dispatched.
  virtual bool preTranslateMessage(MSG* message) = 0;

 protected:
  ~KsMessageFilter() = default;
};

class KsIdleHandler {
 public:
  virtual void onIdle() = 0;

 protected:
  ~KsIdleHandler() = default;
};

class KsMessageLoop {
 public:
  void addMessageFilter(KsMessageFilter* filter);
  void removeMessageFilter(KsMessageFilter* filter);
  void addIdleHandler(KsIdleHandler* handler);
  void removeIdleHandler(KsIdleHandler* handler);

  // Runs until WM_QUIT and returns its exit code.
  int run();

 private:
  bool filtered(MSG* message);
  void runIdleHandlers();

  std::vector<KsMessageFilter*> m_filters;
  std::vector<KsIdleHandler*> m_idleHandlers;
};
