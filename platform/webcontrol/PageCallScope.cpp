#include "PageCallScope.h"

#include <utility>
#include <vector>

#include <QCoreApplication>

namespace webcontrol {

namespace {

thread_local int t_depth = 0;
// Jobs that came up while a page call was on the stack; they go out when the outermost call ends.
thread_local std::vector<std::function<void()>> t_waiting;

void RunLater(std::function<void()> job) {
  QMetaObject::invokeMethod(
    QCoreApplication::instance(),
    [job = std::move(job)]() mutable {
      if (t_depth > 0) {
        // A modal loop inside a page call turned the event loop: not yet.
        t_waiting.push_back(std::move(job));
        return;
      }
      job();
    },
    Qt::QueuedConnection);
}

}  // namespace

PageCallScope::PageCallScope() { ++t_depth; }

PageCallScope::~PageCallScope() {
  if (--t_depth > 0 || t_waiting.empty()) return;
  // Still inside the page's own code that made this scope: the jobs run on the next turn.
  std::vector<std::function<void()>> waiting = std::exchange(t_waiting, {});
  for (std::function<void()>& job : waiting) RunLater(std::move(job));
}

bool PageCallScope::Active() { return t_depth > 0; }

void PageCallScope::AfterCalls(std::function<void()> job) {
  if (t_depth > 0) {
    t_waiting.push_back(std::move(job));
    return;
  }
  RunLater(std::move(job));
}

}  // namespace webcontrol
