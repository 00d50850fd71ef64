/*
 * Keeps each receiver's set of connected signals, so that disconnect_all, which the destructor
 * also runs, can remove the receiver from each of them.
 */
#include "ksbase/sigslot.h"

namespace sigslot {

has_slots::~has_slots() { disconnect_all(); }

void has_slots::signal_connect(signal_base* sender) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_senders.insert(sender);
}

void has_slots::signal_disconnect(signal_base* sender) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_senders.erase(sender);
}

void has_slots::disconnect_all() {
  std::set<signal_base*> senders;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The set is taken out under the lock and walked without it, since each signal's
    // disconnect_receiver takes that signal's own lock.
    senders.swap(m_senders);
  }
  for (signal_base* sender : senders) sender->disconnect_receiver(this);
}

}  // namespace sigslot
