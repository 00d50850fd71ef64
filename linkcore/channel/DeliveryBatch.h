#pragma once
// Messages read on the I/O thread for the callback thread, one batch per burst (the batch of a
// base::HandOffQueue). The bytes of small messages are copied into the batch's one buffer, which
// keeps its capacity as the two threads swap batches: a stream then allocates nothing on the I/O
// thread, and no thread frees per message what another allocated (the allocator's lock, which both
// would take, puts the loser to sleep, and a wake-up costs more than the copy). A large message
// keeps its own bytes, moved, not copied.
//
// Threads: filled under the queue's lock; read by the thread that took it.

#include <cstddef>
#include <utility>
#include <vector>

#include "framework/MessageBuffer.h"

template <typename Info>
class DeliveryBatch {
 public:
  // Bytes above this travel in their own vector.
  static constexpr std::size_t kCopiedMaxSize = 64 * 1024;
  // A batch buffer grown past this by a burst is given back once the burst is delivered.
  static constexpr std::size_t kKeptCapacity = 1024 * 1024;

  // One message as pushed; its bytes are taken when it joins the batch.
  struct Incoming {
    Info info;
    std::vector<char> bytes;
  };

  struct Item {
    Info info;
    std::size_t offset;           // into the batch's buffer, when `own` is empty
    std::size_t size;
    std::vector<char> own;        // a large message's bytes
  };

  void push_back(Incoming incoming) {
    const std::size_t size = incoming.bytes.size();
    if (size > kCopiedMaxSize) {
      items_.push_back(Item { std::move(incoming.info), 0, size, std::move(incoming.bytes) });
      return;
    }
    items_.push_back(Item { std::move(incoming.info), bytes_.size(), size, {} });
    bytes_.insert(bytes_.end(), incoming.bytes.begin(), incoming.bytes.end());
  }

  bool empty() const { return items_.empty(); }
  void swap(DeliveryBatch& other) {
    items_.swap(other.items_);
    bytes_.swap(other.bytes_);
  }

  std::vector<Item>& items() { return items_; }

  // The item's bytes in a buffer of their own, made (and so later freed) by the taking thread.
  base::scoped_refptr<MessageBuffer> TakeBuffer(Item& item) {
    if (!item.own.empty()) return base::MakeRefCounted<MessageBuffer>(std::move(item.own));
    return base::MakeRefCounted<MessageBuffer>(bytes_.data() + item.offset, item.size);
  }

  // What the shared buffer holds without growing.
  std::size_t capacity() const { return bytes_.capacity(); }

  // Empties the batch for the next swap, keeping the capacity an ordinary burst needs.
  void clear() {
    items_.clear();
    if (bytes_.capacity() > kKeptCapacity) {
      std::vector<char>().swap(bytes_);
    } else {
      bytes_.clear();
    }
  }

 private:
  std::vector<Item> items_;
  std::vector<char> bytes_;
};
