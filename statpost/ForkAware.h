#pragma once
// Keeps an object of the library sound across fork(). Before the copy is made each watched object
// takes its own lock, so that no other thread is half-way through changing it; afterwards the
// parent lets go, and the child, which has only the forking thread, takes over what it inherited
// (a hold of its own on the shared block, no threads of its parent's) and lets go too.
//
// A watched object starts watching at the end of its constructor and stops at the start of its
// destructor. The hooks of one fork run on the forking thread, object by object.

namespace vp::tally {

class ForkAware {
 public:
  ForkAware(const ForkAware&) = delete;
  ForkAware& operator=(const ForkAware&) = delete;

 protected:
  ForkAware() = default;
  ~ForkAware();

  void watchForks();
  void stopWatchingForks();

  virtual void beforeFork() = 0;
  virtual void afterForkInParent() = 0;
  // Runs in the child, before anything else does: it must not wait for other threads (there are
  // none) nor write to streams that another thread of the parent may have held.
  virtual void afterForkInChild() = 0;

 private:
  static void Prepare();
  static void InParent();
  static void InChild();

  ForkAware* m_nextWatched { nullptr };
  bool m_watched { false };
};

}  // namespace vp::tally
