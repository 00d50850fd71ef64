#pragma once
// A copy-on-write holder: copies share one counted block on the memory pool; the first write
// through a shared holder gives it a private copy. Reading never copies. Counts are plain ints:
// holders live on the user-interface thread.

#include <new>
#include <utility>

#include "core/MemoryPool.h"

template <typename T>
class KsSharedHolder {
 public:
  KsSharedHolder() : m_block(make(T())) {}
  explicit KsSharedHolder(T payload) : m_block(make(std::move(payload))) {}
  KsSharedHolder(const KsSharedHolder& other) : m_block(other.m_block) { ++m_block->count; }
  KsSharedHolder& operator=(const KsSharedHolder& other) {
    ++other.m_block->count;
    release();
    m_block = other.m_block;
    return *this;
  }
  ~KsSharedHolder() { release(); }

  const T& get() const { return m_block->payload; }
  const T* operator->() const { return &m_block->payload; }
  const T& operator*() const { return m_block->payload; }
  // Detaches first when the block is shared.
  T& edit() {
    if (m_block->count != 1) {
      Block* copy = make(m_block->payload);
      release();
      m_block = copy;
    }
    return m_block->payload;
  }
  int refCount() const { return m_block->count; }

 private:
  struct Block {
    int count;
    T payload;
  };

  static Block* make(T payload) {
    void* memory = ks_allocate(sizeof(Block));
    if (memory == nullptr) throw std::bad_alloc();
    return new (memory) Block {1, std::move(payload)};
  }

  void release() {
    if (--m_block->count == 0) {
      m_block->~Block();
      ks_deallocate(m_block);
    }
  }

  Block* m_block;
};
