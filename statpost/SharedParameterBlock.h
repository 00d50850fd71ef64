#pragma once
// The per-product global extend parameters that every process of one user shares: one POSIX
// shared-memory object (mode 0600) holding a header of ours and a 10240-byte UTF-16 text, "product=
// params" entries joined by "---" in product order. One robust process-shared mutex guards the whole
// text, so a process that dies while holding it blocks nobody. The object lives while a process is
// attached: the last one to detach removes it. Name: $STATPOST_SHM_NAME, else "/statpost-TallySha-<uid>".
//
// Thread-safe; one object per process.

#include <cstddef>
#include <mutex>
#include <string>

namespace vp::tally {

class SharedParameterBlock {
 public:
  static constexpr std::size_t kTextUnits = 5120;  // with the terminating zero

  SharedParameterBlock() = default;
  ~SharedParameterBlock();
  SharedParameterBlock(const SharedParameterBlock&) = delete;
  SharedParameterBlock& operator=(const SharedParameterBlock&) = delete;

  // Every other call attaches on first use too; false when the shared object cannot be had (this
  // process then keeps its parameters to itself).
  bool attach();
  // Lets the object go when no other process holds it.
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

 private:
  struct Block;
  bool attachLocked();
  bool lockBlock();
  void unlockBlock();

  std::mutex m_mutex;  // the threads of this process; the block's own mutex orders the processes
  Block* m_block { nullptr };
  std::string m_name;
  // Used when the shared object cannot be made: the parameters are then this process's own.
  std::u16string m_localText;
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
