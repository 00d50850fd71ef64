#pragma once
// The allocator of the engine's containers: their nodes and arrays come from the memory pool's
// entry points, so "/disablemempool" sends them to the C heap with everything else.

#include <cstddef>
#include <functional>
#include <map>
#include <new>
#include <set>
#include <utility>
#include <vector>

#include "core/MemoryPool.h"

template <typename T>
class KsPoolAllocator {
 public:
  using value_type = T;

  KsPoolAllocator() noexcept = default;
  template <typename U>
  KsPoolAllocator(const KsPoolAllocator<U>&) noexcept {}

  T* allocate(std::size_t count) {
    static_assert(alignof(T) <= alignof(std::max_align_t), "pool blocks are aligned as malloc's");
    if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    void* memory = ks_allocate(count * sizeof(T));
    if (memory == nullptr) throw std::bad_alloc();
    return static_cast<T*>(memory);
  }
  void deallocate(T* memory, std::size_t) noexcept { ks_deallocate(memory); }
};

// Every pool allocator frees what any other allocated: they share the one pool.
template <typename T, typename U>
bool operator==(const KsPoolAllocator<T>&, const KsPoolAllocator<U>&) noexcept {
  return true;
}
template <typename T, typename U>
bool operator!=(const KsPoolAllocator<T>&, const KsPoolAllocator<U>&) noexcept {
  return false;
}

template <typename Key, typename Value, typename Compare = std::less<Key>>
using KsPoolMap = std::map<Key, Value, Compare, KsPoolAllocator<std::pair<const Key, Value>>>;
template <typename Key, typename Compare = std::less<Key>>
using KsPoolSet = std::set<Key, Compare, KsPoolAllocator<Key>>;
template <typename T>
using KsPoolVector = std::vector<T, KsPoolAllocator<T>>;
