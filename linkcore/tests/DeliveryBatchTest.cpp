#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "channel/DeliveryBatch.h"
#include "vpbase/HandOffQueue.h"

namespace {

using Batch = DeliveryBatch<int>;

std::vector<char> Bytes(std::size_t size, char fill) { return std::vector<char>(size, fill); }

// Mostly small messages, every 50th past the copied limit; each is filled with its number's low byte.
std::size_t SizeOf(int i) {
  return i % 50 == 0 ? Batch::kCopiedMaxSize + 1 + static_cast<std::size_t>(i) % 4096
                     : 1 + static_cast<std::size_t>(i) * 7919 % 2048;
}

std::string Text(const MessageBuffer& buffer) { return std::string(buffer.data(), buffer.size()); }

// Small messages share the batch's buffer, a large one keeps its own; each comes out whole, in order,
// whichever way it travelled, also after the batch changed hands.
TEST(DeliveryBatchTest, EveryMessageComesOutWholeAndInOrder) {
  const std::size_t sizes[] = { 1, 1000, Batch::kCopiedMaxSize, Batch::kCopiedMaxSize + 1, 3, 2 * Batch::kCopiedMaxSize };
  Batch filled;
  int index = 0;
  for (std::size_t size : sizes) {
    filled.push_back(Batch::Incoming { index, Bytes(size, static_cast<char>('a' + index)) });
    ++index;
  }
  Batch taken;
  taken.swap(filled);
  EXPECT_TRUE(filled.empty());
  ASSERT_EQ(taken.items().size(), sizeof(sizes) / sizeof(sizes[0]));
  for (std::size_t i = 0; i < taken.items().size(); ++i) {
    Batch::Item& item = taken.items()[i];
    EXPECT_EQ(item.info, static_cast<int>(i));
    EXPECT_EQ(item.own.empty(), sizes[i] <= Batch::kCopiedMaxSize) << "message " << i;
    auto buffer = taken.TakeBuffer(item);
    EXPECT_EQ(Text(*buffer), std::string(sizes[i], static_cast<char>('a' + i))) << "message " << i;
  }
}

// A burst's buffer is given back once delivered; an ordinary one is kept for the next burst, so
// that a steady stream allocates nothing.
TEST(DeliveryBatchTest, ClearKeepsAnOrdinaryBufferAndGivesBackABurstsOne) {
  Batch batch;
  for (int i = 0; i < 16; ++i) batch.push_back(Batch::Incoming { i, Bytes(1024, 'x') });
  const std::size_t ordinary = batch.capacity();
  batch.clear();
  EXPECT_TRUE(batch.empty());
  EXPECT_EQ(batch.capacity(), ordinary);

  for (std::size_t copied = 0; copied <= Batch::kKeptCapacity; copied += Batch::kCopiedMaxSize) {
    batch.push_back(Batch::Incoming { 0, Bytes(Batch::kCopiedMaxSize, 'z') });
  }
  EXPECT_GT(batch.capacity(), Batch::kKeptCapacity);
  batch.clear();
  EXPECT_LE(batch.capacity(), Batch::kKeptCapacity);
  batch.push_back(Batch::Incoming { 1, Bytes(10, 'w') });
  EXPECT_EQ(Text(*batch.TakeBuffer(batch.items()[0])), "wwwwwwwwww");
}

// A pushing thread and a taking thread swap batches without pause: nothing is lost, doubled,
// reordered or torn.
TEST(DeliveryBatchTest, BatchesHandedBetweenThreadsLoseAndTearNothing) {
  constexpr int kMessages = 20000;
  base::HandOffQueue<Batch::Incoming, Batch> queue;
  std::atomic<int> posts { 0 };
  std::thread pusher([&] {
    for (int i = 0; i < kMessages; ++i) {
      std::size_t size = SizeOf(i);
      queue.Push(Batch::Incoming { i, Bytes(size, static_cast<char>(i)) }, [&] {
        ++posts;
        return true;
      });
    }
  });
  Batch taken;
  int next = 0;
  for (int rounds = 0; next < kMessages && rounds < 100000000; ++rounds) {
    queue.Take(&taken);
    for (Batch::Item& item : taken.items()) {
      ASSERT_EQ(item.info, next);
      std::size_t size = SizeOf(next);
      auto buffer = taken.TakeBuffer(item);
      ASSERT_EQ(Text(*buffer), std::string(size, static_cast<char>(next)));
      ++next;
    }
    taken.clear();
  }
  pusher.join();
  EXPECT_EQ(next, kMessages);
  EXPECT_GE(posts.load(), 1);
}

}  // namespace
