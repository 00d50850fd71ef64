#pragma once
// The shared, counted block behind KsString (UTF-16 units) and KsByteArray (bytes): a header, then
// the inline text with room for capacity units and a terminating 0. Counts are plain ints: both
// types live on the user-interface thread. The static null and empty blocks carry the count -1 and
// are never counted or freed, so a string made on another thread cannot race on them.

#include <cstddef>
#include <cstring>
#include <new>

#include "core/MemoryPool.h"

template <typename Unit>
struct KsTextBlock {
  static constexpr int kStatic = -1;

  int ref;
  int capacity;
  int length;
  Unit* data;

  Unit* inlineText() { return reinterpret_cast<Unit*>(reinterpret_cast<char*>(this) + sizeof(KsTextBlock)); }
  bool isInline() { return data == inlineText(); }
  bool isStatic() const { return ref == kStatic; }

  void retain() {
    if (!isStatic()) ++ref;
  }

  static void release(KsTextBlock* block) {
    if (!block->isStatic() && --block->ref == 0) mp_free(block);
  }

  static unsigned bytesFor(int capacity) {
    const std::size_t bytes = sizeof(KsTextBlock) + (static_cast<std::size_t>(capacity) + 1) * sizeof(Unit);
    if (capacity < 0 || bytes > 0x7FFFFFFF) throw std::bad_alloc();
    return static_cast<unsigned>(bytes);
  }

  // A new private block with room for capacity units, empty and terminated.
  static KsTextBlock* create(int capacity) {
    void* memory = mp_alloc(bytesFor(capacity));
    if (memory == nullptr) throw std::bad_alloc();
    KsTextBlock* block = static_cast<KsTextBlock*>(memory);
    block->ref = 1;
    block->capacity = capacity;
    block->length = 0;
    block->data = block->inlineText();
    block->data[0] = 0;
    return block;
  }

  static KsTextBlock* copyOf(const Unit* units, int length, int capacity) {
    KsTextBlock* block = create(capacity);
    if (length > 0) std::memcpy(block->data, units, static_cast<std::size_t>(length) * sizeof(Unit));
    block->length = length;
    block->data[length] = 0;
    return block;
  }

  // Makes *slot a private block with the given capacity, keeping min(capacity, length) units.
  static void makePrivate(KsTextBlock*& slot, int capacity) {
    KsTextBlock* old = slot;
    const int kept = old->length < capacity ? old->length : capacity;
    if (old->ref == 1 && old->isInline()) {
      void* memory = mp_realloc(old, bytesFor(capacity));
      if (memory == nullptr) throw std::bad_alloc();
      KsTextBlock* block = static_cast<KsTextBlock*>(memory);
      block->data = block->inlineText();
      block->capacity = capacity;
      block->length = kept;
      block->data[kept] = 0;
      slot = block;
      return;
    }
    slot = copyOf(old->data, kept, capacity);
    release(old);
  }

  // Room for n units by the growth rule: the block size rounded up in steps that grow with it.
  static int grownCapacity(int n) {
    constexpr std::size_t kHeader = 20;
    std::size_t size = static_cast<std::size_t>(n) * sizeof(Unit) + kHeader;
    if (size < 64) {
      size = (size + 16) & ~std::size_t {16};
    } else if (size < 4096) {
      size = (size + 64) & ~std::size_t {64};
    } else {
      size = (size + 4096) & ~std::size_t {4096};
    }
    return static_cast<int>((size - kHeader) / sizeof(Unit));
  }
};
