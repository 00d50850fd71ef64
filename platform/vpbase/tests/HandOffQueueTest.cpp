/*
 * Tests for HandOffQueue. Each test pushes items with a post callback and checks how often that
 * callback runs. Take hands over the whole pending batch. The tests cover batching on one thread,
 * a post callback that returns false, and a stress run in which four threads push while a
 * message-loop thread takes the batches.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "vpbase/Bind.h"
#include "vpbase/HandOffQueue.h"
#include "vpbase/Thread.h"
#include "vpbase/WaitableEvent.h"

namespace {

using base::HandOffQueue;

TEST(HandOffQueueTest, OnlyTheFirstItemOfABatchPostsAndTheBatchKeepsItsOrder) {
  HandOffQueue<int> queue;
  int posts = 0;
  auto post = [&] {
    ++posts;
    return true;
  };
  queue.Push(1, post);
  queue.Push(2, post);
  queue.Push(3, post);
  // Items 2 and 3 joined the batch that item 1 started, so the callback ran only once for all
  // three.
  EXPECT_EQ(posts, 1);
  std::vector<int> batch;
  queue.Take(&batch);
  EXPECT_EQ(batch, (std::vector<int> { 1, 2, 3 }));

  batch.clear();
  // Take emptied the queue, so this push starts a new batch and the callback runs a second time.
  queue.Push(4, post);
  EXPECT_EQ(posts, 2);
  queue.Take(&batch);
  EXPECT_EQ(batch, (std::vector<int> { 4 }));
}

TEST(HandOffQueueTest, ABatchNobodyCanTakeIsDroppedAndTheNextItemPostsAgain) {
  HandOffQueue<std::shared_ptr<int>> queue;
  auto item = std::make_shared<int>(7);
  int posts = 0;
  queue.Push(item, [&] {
    ++posts;
    return false;
  });
  // The post callback returned false, so the queue released its copy and only the local pointer
  // still holds the value.
  EXPECT_EQ(item.use_count(), 1);  // the queue let go of it
  queue.Push(std::make_shared<int>(8), [&] {
    ++posts;
    return true;
  });
  // The dropped batch left the queue empty, so item 8 started a fresh batch and posted again.
  EXPECT_EQ(posts, 2);
  std::vector<std::shared_ptr<int>> batch;
  queue.Take(&batch);
  ASSERT_EQ(batch.size(), 1u);
  EXPECT_EQ(*batch[0], 8);
}

// Threads push without pause to a loop that takes the batches: every item arrives once, each
// thread's items in its order. A batch whose task was never posted would leave items behind.
struct Consumer {
  static constexpr int kThreads = 4;
  static constexpr int kItemsPerThread = 20000;

  HandOffQueue<int> queue;
  std::vector<int> batch;
  std::vector<int> next_from { std::vector<int>(kThreads, 0) };
  std::atomic<int> taken { 0 };
  std::atomic<int> tasks { 0 };
  bool in_order = true;
  // Manual reset, starting unsignaled, so the signal stays set for TimedWait even if it comes
  // first.
  base::WaitableEvent all_taken { true, false };

  void TakeBatch() {
    ++tasks;
    queue.Take(&batch);
    for (int item : batch) {
      // Items are numbered thread * kItemsPerThread + i, so the quotient names the pushing thread
      // and the remainder its position; item 40005 comes from thread 2 at index 5.
      int thread = item / kItemsPerThread;
      if (item % kItemsPerThread != next_from[thread]++) in_order = false;
    }
    // The running total reaches 4 * 20000 = 80000 only once every item has been taken.
    if ((taken += static_cast<int>(batch.size())) == kThreads * kItemsPerThread) all_taken.Signal();
    // Clearing keeps items already checked from being walked again on the next task.
    batch.clear();
  }
};

TEST(HandOffQueueTest, ItemsPushedFromManyThreadsArriveOnceAndInOrder) {
  base::Thread loop("hand-off test");
  ASSERT_TRUE(loop.StartWithType(base::MessageLoop::TYPE_DEFAULT));
  Consumer consumer;
  auto proxy = loop.message_loop_proxy();
  std::vector<std::thread> pushers;
  for (int thread = 0; thread < Consumer::kThreads; ++thread) {
    pushers.emplace_back([&, thread] {
      for (int i = 0; i < Consumer::kItemsPerThread; ++i) {
        // PostTask's result becomes the post result, so a failed post drops that batch.
        consumer.queue.Push(thread * Consumer::kItemsPerThread + i, [&] {
          return proxy->PostTask(FROM_HERE, base::Bind(&Consumer::TakeBatch, &consumer));
        });
      }
    });
  }
  for (auto& pusher : pushers) pusher.join();
  EXPECT_TRUE(consumer.all_taken.TimedWait(60000));
  // Stopping the loop first means no task is still writing the fields that are read below.
  loop.Stop();
  EXPECT_EQ(consumer.taken.load(), Consumer::kThreads * Consumer::kItemsPerThread);
  EXPECT_TRUE(consumer.in_order);
  // Each task follows a post, and a post happens at most once per pushed item, so tasks cannot
  // outnumber items.
  EXPECT_LE(consumer.tasks.load(), consumer.taken.load());
}

}  // namespace
