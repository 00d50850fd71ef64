#pragma once
// Marks the stretches in which a page's own code is on the stack: its signals, its navigation
// requests, its script calling out, its script dialogs. A page must not be destroyed inside one;
// teardown then waits until the thread is out of every such stretch, even when a dialog's modal
// loop runs the event loop meanwhile.

#include <functional>

namespace webcontrol {

class PageCallScope {
 public:
  PageCallScope();
  ~PageCallScope();
  PageCallScope(const PageCallScope&) = delete;
  PageCallScope& operator=(const PageCallScope&) = delete;

  // True on a thread that is inside any page's call.
  static bool Active();
  // Runs `job` on a later turn of the calling thread's event loop, at which no page call is on
  // its stack (a job that comes up inside one waits for the outermost to end). The page's thread.
  static void AfterCalls(std::function<void()> job);
};

}  // namespace webcontrol
