// Compares mp_alloc/mp_free with malloc/free on identical sequences and prints, per sequence, both
// times and the ratio pool / heap (below 1: the pool is faster). Every block is written at its first
// and last byte and read back before it is freed.
//
//   engine_memory_pool_bench [rounds]     (default 5; the best round of each side counts)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "core/MemoryPool.h"

namespace {

constexpr int kPairsPerClass = 1000000;
constexpr int kBatch = 100000;
constexpr unsigned kClassSizes[] = {8, 16, 24, 32, 48, 64, 80, 96, 128, 160, 192, 224, 256};

struct Allocator {
  void* (*allocate)(unsigned);
  void (*release)(void*);
};

void* HeapAllocate(unsigned size) { return std::malloc(size); }
void HeapRelease(void* p) { std::free(p); }
const Allocator kPool {mp_alloc, mp_free};
const Allocator kHeap {HeapAllocate, HeapRelease};

volatile unsigned g_sink = 0;

unsigned char* Touched(void* p, unsigned size) {
  auto* bytes = static_cast<unsigned char*>(p);
  bytes[0] = static_cast<unsigned char>(size);
  bytes[size - 1] = static_cast<unsigned char>(size >> 1);
  return bytes;
}

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double TimePairs(const Allocator& allocator, unsigned size) {
  const auto start = std::chrono::steady_clock::now();
  unsigned sum = 0;
  for (int i = 0; i < kPairsPerClass; ++i) {
    unsigned char* p = Touched(allocator.allocate(size), size);
    sum += p[0] + p[size - 1];
    allocator.release(p);
  }
  g_sink = g_sink + sum;
  return Milliseconds(std::chrono::steady_clock::now() - start);
}

// Allocates the whole batch, then frees it in the given order.
double TimeBatch(const Allocator& allocator, const std::vector<unsigned>& sizes, const std::vector<int>& freeOrder) {
  std::vector<unsigned char*> blocks(sizes.size());
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < sizes.size(); ++i) blocks[i] = Touched(allocator.allocate(sizes[i]), sizes[i]);
  unsigned sum = 0;
  for (int i : freeOrder) {
    sum += blocks[i][0] + blocks[i][sizes[i] - 1];
    allocator.release(blocks[i]);
  }
  g_sink = g_sink + sum;
  return Milliseconds(std::chrono::steady_clock::now() - start);
}

template <typename Run>
void Compare(const std::string& name, int rounds, Run run) {
  run(kPool);  // warm up: the pool carves its chunks, the heap grows its arenas
  run(kHeap);
  double pool = 1e300;
  double heap = 1e300;
  for (int r = 0; r < rounds; ++r) {
    pool = std::min(pool, run(kPool));
    heap = std::min(heap, run(kHeap));
  }
  std::printf("%-24s mp_alloc/mp_free %9.3f ms   malloc/free %9.3f ms   ratio %5.2f\n", name.c_str(), pool, heap,
              pool / heap);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::printf("memory pool against glibc malloc, best of %d rounds\n", rounds);
  std::printf("allocate+free pairs, %d per size class:\n", kPairsPerClass);
  for (unsigned size : kClassSizes) {
    Compare("  " + std::to_string(size) + " bytes", rounds, [size](const Allocator& a) { return TimePairs(a, size); });
  }

  std::mt19937 random(20261216);
  std::uniform_int_distribution<unsigned> sizeOf(1, 256);
  std::vector<unsigned> sizes(kBatch);
  for (unsigned& size : sizes) size = sizeOf(random);
  std::vector<int> fifo(kBatch);
  std::iota(fifo.begin(), fifo.end(), 0);
  const std::vector<int> lifo(fifo.rbegin(), fifo.rend());
  std::vector<int> shuffled = fifo;
  std::shuffle(shuffled.begin(), shuffled.end(), random);

  std::printf("%d allocations of 1-256 bytes, then freed:\n", kBatch);
  Compare("  FIFO", rounds, [&](const Allocator& a) { return TimeBatch(a, sizes, fifo); });
  Compare("  LIFO", rounds, [&](const Allocator& a) { return TimeBatch(a, sizes, lifo); });
  Compare("  random order", rounds, [&](const Allocator& a) { return TimeBatch(a, sizes, shuffled); });
  return 0;
}
