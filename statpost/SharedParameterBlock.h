#pragma once
// The per-product global extend parameters that every process of one user shares: one POSIX
// shared-memory object (mode 0600) holding a header of ours and a 10240-byte UTF-16 text, "product=
// params" entries joined by "---" in product order. One robust process-shared mutex guards the text.
// Name: $STATPOST_SHM_NAME, else "/statpost-TallySha-<uid>".
//
// A process that attaches holds the object (a shared flock on it) until it detaches, which the
// library does at process exit; the kernel lets the hold go when a process dies. So the block lives
// while any process that uses it lives: the first holder finds it zero (it sets up whatever an
// earlier generation left), and the last one to let go removes it. After a fork the parent and the
// child each hold it in their own right, through a descriptor of their own.
//
// Every wait is bounded (kLockWait). A lock that is not let go in time fails that call only: it
// works on the process's own copy (the text last seen in the block, with the process's changes),
// and the next call waits for the lock again and writes the changes made meanwhile. A block that
// cannot be used at all (not ours, the wrong size, not a parameter block) is given up for the rest
// of the object's life; the process then keeps its parameters to itself. A stall is logged once, with
// one more line when the lock is taken again (a later stall is logged anew); a give-up once.
//
// Thread-safe; one object per process. A fork waits while another thread uses the block.

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>

#include <sys/types.h>

#include "ForkAware.h"
#include "KeyValueCodec.h"
#include "base/ScopedFd.h"

namespace vp::tally {

class SharedParameterBlock : private ForkAware {
 public:
  static constexpr std::size_t kTextUnits = 5120;  // with the terminating zero
  // How long the lock of the block is waited for before a call goes on without it (and the hold on
  // the object, while another process sets it up or lets it go, before the block is given up).
  static constexpr std::chrono::milliseconds kLockWait { 2000 };

  SharedParameterBlock();
  ~SharedParameterBlock();
  SharedParameterBlock(const SharedParameterBlock&) = delete;
  SharedParameterBlock& operator=(const SharedParameterBlock&) = delete;

  // Every other call attaches on first use too; false when the block cannot be used.
  bool attach();
  // Lets the block go; the last process to let go removes it.
  void detach();

  // Sets, replaces or (with empty params) removes this product's entry. A text that would not fit
  // keeps the previous one; false then.
  bool setProductParams(const std::u16string& product, const std::u16string& params);
  // This product's params; empty when it has none.
  std::u16string productParams(const std::u16string& product);
  std::u16string text();

  // Holds the block's lock until the returned object goes (for the cross-process tests' helper).
  class Hold;
  Hold hold();

  static std::string DefaultName();
  // The size of the shared object (for tests that plant one).
  static std::size_t ObjectSize();

 private:
  struct Block;
  enum class State { Detached, Attached, GivenUp };
  enum class Attempt { Attached, Failed, Retry };

  bool attachLocked();
  Attempt tryAttach(std::string& reason);
  bool lockBlock();
  int waitForLock();
  void unlockBlock();
  void writePendingLocked();
  void giveUp(const std::string& reason);
  void release();
  void takeOwnHoldAfterFork();

  void beforeFork() override;
  void afterForkInParent() override;
  void afterForkInChild() override;

  std::mutex m_mutex;  // the threads of this process; the block's own mutex orders the processes
  State m_state { State::Detached };
  Block* m_block { nullptr };
  winport::ScopedFd m_fd;  // carries this process's hold on the object
  // A child made without fork()'s handlers (a raw clone) shares the parent's hold: it removes nothing.
  pid_t m_holder { 0 };
  std::string m_name;
  // The block's text as last seen, with this process's changes since; all there is while the lock
  // cannot be had, or once the block is given up.
  std::u16string m_localText;
  // The changes (product, params) made while the lock could not be had, to be written once it can.
  KeyValueMap m_pending;
  bool m_stalled { false };  // the last wait for the lock timed out (and said so)
};

class SharedParameterBlock::Hold {
 public:
  explicit Hold(SharedParameterBlock& block);
  ~Hold();
  Hold(Hold&&) = delete;
  bool locked() const { return m_locked; }

 private:
  std::unique_lock<std::mutex> m_guard;
  SharedParameterBlock& m_block;
  bool m_locked;
};

}  // namespace vp::tally
