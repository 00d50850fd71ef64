#pragma once
// Marks the stretches in which a page's own code is on the stack: its signals, its navigation
// requests, its script calling out. A page must not be destroyed inside one; teardown then waits
// for the next turn of the event loop.

namespace webcontrol {

class PageCallScope {
 public:
  PageCallScope();
  ~PageCallScope();
  PageCallScope(const PageCallScope&) = delete;
  PageCallScope& operator=(const PageCallScope&) = delete;

  // True on a thread that is inside any page's call.
  static bool Active();
};

}  // namespace webcontrol
