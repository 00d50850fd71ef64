#pragma once
// Counts the calls into host code that are under way on a browser's thread: its events and page
// script's calls to the external object. A host may let go of the browser inside one, but the
// control is still inside its own call then and goes on using what it holds when the host
// returns; so a browser released inside a call is freed only once the outermost call is over.

#include <functional>
#include <mutex>
#include <utility>

class HostCallDepth {
 public:
  // One call into the host; a null depth counts nothing.
  class Scope {
   public:
    explicit Scope(HostCallDepth* depth) : m_depth(depth) {
      if (m_depth != nullptr) m_depth->enter();
    }
    ~Scope() {
      if (m_depth != nullptr) m_depth->leave();
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    HostCallDepth* const m_depth;
  };

  // `release` runs when the outermost call ends after deferRelease said yes.
  explicit HostCallDepth(std::function<void()> release) : m_release(std::move(release)) {}

  // True while a call is under way: the release then waits for its end.
  bool deferRelease() {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_depth == 0) return false;
    m_releasePending = true;
    return true;
  }

 private:
  void enter() {
    std::lock_guard<std::mutex> hold(m_lock);
    ++m_depth;
  }
  void leave() {
    {
      std::lock_guard<std::mutex> hold(m_lock);
      if (--m_depth > 0 || !m_releasePending) return;
      m_releasePending = false;
    }
    m_release();
  }

  std::mutex m_lock;  // the two fields below
  int m_depth = 0;
  bool m_releasePending = false;
  const std::function<void()> m_release;
};
