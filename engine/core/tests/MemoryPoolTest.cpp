/*
 * Tests the pool allocator: requests up to 256 bytes are rounded up to size classes and served
 * 16-byte aligned, each block sitting between a header and a trailing guard, while larger requests
 * and pointers from elsewhere go to the C heap. Freed blocks come back last in, first out. Death
 * tests check that a repeated free, a write into a guard or a corrupted free-list link stops the
 * process with a message. Probe processes check that a disablemempool switch on the command line
 * sends every allocation, including those of the KsPool containers, to the heap.
 */
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/KsPoolAllocator.h"
#include "core/MemoryPool.h"
#include "support/ProbeRun.h"

namespace {

constexpr const char* kFaultTitle = "mem pool error dectect!";

bool IsAligned(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % 16 == 0; }

// The probe's "container <name> pool|heap" lines: each engine container and where its element lies.
std::map<std::string, std::string> ContainerPlaces(const std::vector<std::string>& lines) {
  std::map<std::string, std::string> places;
  for (const std::string& line : lines) {
    char name[64] = {}, place[16] = {};
    // The widths 63 and 15 stop one short of each buffer to leave room for the terminator, and
    // lines that do not fill both fields are skipped.
    if (std::sscanf(line.c_str(), "container %63s %15s", name, place) == 2) places[name] = place;
  }
  return places;
}

std::map<std::string, std::string> AllIn(const std::string& place) {
  std::map<std::string, std::string> places;
  for (const char* name : {"names", "ids", "guards", "released", "windows"}) places[name] = place;
  return places;
}

class MemoryPoolDeathTest : public testing::Test {
 protected:
  // The threadsafe style re-executes the test binary for each death statement instead of only
  // forking, as gtest advises when the process may have threads.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

}  // namespace

TEST(MemoryPool, SortsRequestsIntoSizeClasses) {
  struct Case {
    unsigned request;
    unsigned block;
  };
  // Each request is rounded up to its class: 9 gives 16, 20 gives 24, 33 gives 48, 97 gives 128
  // and 200 gives 224, while 0 still gets the smallest, 8-byte block.
  const Case cases[] = {{0, 8},    {1, 8},    {8, 8},    {9, 16},   {20, 24},  {32, 32},  {33, 48},
                        {48, 48},  {49, 64},  {96, 96},  {97, 128}, {129, 160}, {200, 224}, {256, 256}};
  for (const Case& c : cases) {
    void* p = mp_alloc(c.request);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(mp_size(p), c.block) << "request " << c.request;
    EXPECT_TRUE(IsAligned(p)) << "request " << c.request;
    std::memset(p, 0x5A, c.block);  // the whole block is the caller's
    mp_free(p);
  }
}

TEST(MemoryPool, LargeRequestsGoToTheHeap) {
  void* p = mp_alloc(257);
  ASSERT_NE(p, nullptr);
  // A heap block reports malloc_usable_size, which can exceed the 257 bytes asked for.
  EXPECT_EQ(mp_size(p), malloc_usable_size(p));
  EXPECT_GE(mp_size(p), 257u);
  mp_free(p);  // a heap pointer goes back to free(); ASan reports any mismatch

  void* heap = std::malloc(40);  // small, but not from the pool
  EXPECT_EQ(mp_size(heap), malloc_usable_size(heap));
  mp_free(heap);
  // A null pointer is accepted by mp_free and has size 0.
  mp_free(nullptr);
  EXPECT_EQ(mp_size(nullptr), 0u);
}

TEST(MemoryPool, ReusesTheLastFreedBlockFirst) {
  void* a = mp_alloc(100);
  void* b = mp_alloc(100);
  mp_free(a);
  mp_free(b);
  // Each freed block goes to the front of its list, so b, freed last, comes back first.
  EXPECT_EQ(mp_alloc(100), b);
  EXPECT_EQ(mp_alloc(100), a);
  mp_free(a);
  mp_free(b);
}

TEST(MemoryPool, TellsWhichBlockHoldsAnAddress) {
  char* block = static_cast<char*>(mp_alloc(40));  // a 48-byte block
  EXPECT_EQ(mp_blockContaining(block), block);
  EXPECT_EQ(mp_blockContaining(block + 47), block);
  // Only addresses within the 48 usable bytes map to the block; the guard after them and the
  // header before them do not.
  EXPECT_EQ(mp_blockContaining(block + 48), nullptr);  // its guard
  EXPECT_EQ(mp_blockContaining(block - 2), nullptr);   // its header
  void* heap = std::malloc(40);
  EXPECT_EQ(mp_blockContaining(heap), nullptr);
  std::free(heap);
  mp_free(block);
  EXPECT_EQ(mp_blockContaining(block), nullptr);  // free again
  EXPECT_EQ(mp_blockContaining(nullptr), nullptr);
}

TEST(MemoryPool, PoolAllocatorTakesContainerMemoryFromThePool) {
  KsPoolMap<int, int> map {{1, 10}, {2, 20}};
  for (const auto& entry : map) EXPECT_NE(mp_blockContaining(&entry), nullptr) << entry.first;
  KsPoolSet<int> set {3};
  EXPECT_NE(mp_blockContaining(&*set.begin()), nullptr);
  KsPoolVector<int> vector(100, 7);  // 400 bytes: more than a pool block holds, from the C heap
  EXPECT_EQ(mp_blockContaining(vector.data()), nullptr);
  const KsPoolVector<int> small(10, 7);
  // Ten ints, 40 bytes, fit in a pool block, so the vector's storage is such a block.
  EXPECT_EQ(mp_blockContaining(small.data()), small.data());
  const std::map<int, int> standard {{1, 10}};
  EXPECT_EQ(mp_blockContaining(&*standard.begin()), nullptr);
}

TEST(MemoryPool, ReallocKeepsABlockThatIsBigEnough) {
  char* p = static_cast<char*>(mp_alloc(20));
  std::memcpy(p, "abcdefghijklmnopqrstuvw", 24);
  // 24 bytes still fit the 24-byte block of a 20-byte request, so realloc returns the same
  // pointer.
  EXPECT_EQ(mp_realloc(p, 24), p);

  // 40 bytes need the 48-byte class, so the contents move to a new block and the old one is freed.
  char* grown = static_cast<char*>(mp_realloc(p, 40));
  ASSERT_NE(grown, p);
  EXPECT_EQ(mp_size(grown), 48u);
  EXPECT_EQ(std::memcmp(grown, "abcdefghijklmnopqrstuvw", 24), 0);
  // The old block went back to its free list.
  EXPECT_EQ(mp_alloc(20), p);
  mp_free(p);
  mp_free(grown);
}

TEST(MemoryPool, ReallocMovesBetweenPoolAndHeap) {
  char* p = static_cast<char*>(mp_realloc(nullptr, 200));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(mp_size(p), 224u);
  std::memset(p, 'x', 224);
  // Growing past 256 moves the block from the pool to the heap, later growth stays on the heap,
  // and the first 224 bytes survive each move.
  char* big = static_cast<char*>(mp_realloc(p, 1000));
  EXPECT_EQ(std::string(big, 224), std::string(224, 'x'));
  char* bigger = static_cast<char*>(mp_realloc(big, 5000));
  EXPECT_EQ(std::string(bigger, 224), std::string(224, 'x'));
  mp_free(bigger);
}

TEST(MemoryPool, ManyThreadsShareThePool) {
  constexpr int kThreads = 4;
  constexpr int kBlocks = 5000;
  std::vector<std::thread> threads;
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failures] {
      std::vector<unsigned char*> blocks;
      for (int i = 0; i < kBlocks; ++i) {
        const unsigned size = 1 + static_cast<unsigned>(i % 256);
        auto* p = static_cast<unsigned char*>(mp_alloc(size));
        // Each thread fills its blocks with its own index, so a block handed to two threads at
        // once would show a foreign byte.
        std::memset(p, t, size);
        blocks.push_back(p);
      }
      for (int i = 0; i < kBlocks; ++i) {
        const unsigned size = 1 + static_cast<unsigned>(i % 256);
        for (unsigned k = 0; k < size; ++k) failures[t] += blocks[i][k] != t;
        mp_free(blocks[i]);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
}

TEST_F(MemoryPoolDeathTest, RepeatFreeStopsTheProcess) {
  void* p = mp_alloc(20);
  // The statement runs in the child, so after the check this process still owns p and frees it
  // once.
  EXPECT_DEATH(
      {
        mp_free(p);
        mp_free(p);
      },
      std::string(kFaultTitle) + "\nmp_free - repeat free block 0x[0-9A-F]{16}!");
  mp_free(p);
}

TEST_F(MemoryPoolDeathTest, OverrunGuardIsReportedOnFree) {
  char* p = static_cast<char*>(mp_alloc(20));
  EXPECT_DEATH(
      {
        p[24] = 0;  // first byte past the 24-byte block
        mp_free(p);
      },
      std::string(kFaultTitle) + "\nmp_free - detect block 0x[0-9A-F]{16} corrupt!");
  mp_free(p);
}

TEST_F(MemoryPoolDeathTest, OverrunGuardOfAFreeBlockIsReportedWhenHandedOut) {
  char* p = static_cast<char*>(mp_alloc(60));
  mp_free(p);
  // A free block's guard is checked when the block is handed out again: 60 rounds up to 64, so
  // p[64] is the guard.
  EXPECT_DEATH(
      {
        p[64] = 0;
        mp_alloc(60);
      },
      "mp_alloc - detect block 0x[0-9A-F]{16} corrupt!");
}

TEST_F(MemoryPoolDeathTest, OverwrittenFreeListLinkIsReported) {
  char* a = static_cast<char*>(mp_alloc(150));
  char* b = static_cast<char*>(mp_alloc(150));
  mp_free(b);
  mp_free(a);  // the list is now a, b
  EXPECT_DEATH(
      {
        std::memcpy(a, "overwrit", 8);  // a use after free scribbles over the link
        mp_alloc(150);
      },
      "mp_alloc - detect block 0x[0-9A-F]{16} corrupt!");
  // Points at the header of a live block from the 8-byte class, a real pool address that still
  // does not belong to the list a came from.
  const std::uintptr_t other = reinterpret_cast<std::uintptr_t>(mp_alloc(8)) - 2;  // a header of another class
  EXPECT_DEATH(
      {
        std::memcpy(a, &other, sizeof other);
        mp_alloc(150);
      },
      "mp_alloc - detect block 0x[0-9A-F]{16} corrupt!");
  mp_free(reinterpret_cast<void*>(other + 2));
  EXPECT_EQ(mp_alloc(150), a) << "the parent's list is intact";
  EXPECT_EQ(mp_alloc(150), b);
  mp_free(a);
  mp_free(b);
}

TEST_F(MemoryPoolDeathTest, ReallocOfAFreedBlockIsFatal) {
  void* p = mp_alloc(20);
  mp_free(p);
  for (unsigned size : {8u, 100u}) {
    EXPECT_DEATH(mp_realloc(p, size), "mp_free - detect block 0x[0-9A-F]{16} corrupt!") << size;
  }
  // The deaths happened in child processes, so here p is still at the front of its free list.
  EXPECT_EQ(mp_alloc(20), p);
  mp_free(p);
}

TEST(MemoryPoolSwitch, DisableMemPoolInAnyCaseSendsEverythingToTheHeap) {
  const std::vector<std::vector<std::string>> switchedOff {
      {"/disablemempool"}, {"-x", "/DisableMemPool"}, {"a/DISABLEMEMPOOLb"}};
  for (const auto& arguments : switchedOff) {
    // The probe ends with a pool on/off line and a "size N heap M" line; with the pool off,
    // mp_size must equal the heap's usable size.
    const std::vector<std::string> lines = engine_testing::RunCoreProbe(arguments);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "pool off") << arguments.back();
    unsigned size = 0;
    std::size_t heap = 1;
    ASSERT_EQ(std::sscanf(lines.back().c_str(), "size %u heap %zu", &size, &heap), 2);
    EXPECT_EQ(size, heap);
    EXPECT_EQ(ContainerPlaces(lines), AllIn("heap")) << arguments.back();
  }
}

TEST(MemoryPoolSwitch, OnlyTheFirst259CharactersCount) {
  // Program path, a blank, then a long argument pushes the switch past the scanned part.
  const std::vector<std::string> lines = engine_testing::RunCoreProbe({std::string(300, 'a'), "/disablemempool"});
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "pool on");
  // With the pool on, the probe's size line reports a 24-byte pool block rather than a heap size.
  EXPECT_EQ(lines.back().rfind("size 24 ", 0), 0u) << lines.back();
  EXPECT_EQ(ContainerPlaces(lines), AllIn("pool"));
}
