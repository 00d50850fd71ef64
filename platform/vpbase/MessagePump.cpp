/*
 * Each round runs immediate, polled and delayed work, runs idle work only when none of those did
 * anything, and otherwise sleeps until the next delayed time. keep_running_ is checked after every
 * step.
 */
#include "vpbase/MessagePump.h"

namespace base {

void MessagePump::Run(Delegate* delegate) {
  keep_running_ = true;
  for (;;) {
    bool did_work = delegate->DoWork();
    if (!keep_running_) break;
    did_work |= PollWork();
    if (!keep_running_) break;
    TimeTicks next_delayed {};
    did_work |= delegate->DoDelayedWork(&next_delayed);
    if (!keep_running_) break;
    if (did_work) continue;
    did_work = delegate->DoIdleWork();
    if (!keep_running_) break;
    if (did_work) continue;
    WaitForWork(next_delayed);
  }
}

}  // namespace base
