#include "core/MemoryPool.h"

#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "kernel/CommandLine.h"

// Block layout inside a chunk. Payloads are 16-byte aligned like malloc's: the first lies 16 bytes
// after the chunk base, a 2-byte header sits directly before each payload, a 2-byte guard directly
// after its block size, and blocks repeat every (block size + 4) rounded up to 16 bytes. While a
// block is free, the first 8 bytes of its payload hold the header address of the next free block.
// Header: bits 6-15 the chunk index, bit 0 set while the block is free.

namespace {

constexpr int kClassCount = 13;
constexpr unsigned kBlockSizes[kClassCount] = {8, 16, 24, 32, 48, 64, 80, 96, 128, 160, 192, 224, 256};
constexpr unsigned kLargestBlock = 256;
constexpr unsigned kMaxChunks = 1024;
constexpr std::size_t kFirstChunkSize = 128 * 1024;
constexpr std::size_t kLargestChunkSize = 1024 * 1024;
constexpr std::uintptr_t kFirstPayloadOffset = 16;
constexpr std::uintptr_t kAlignment = 16;
constexpr std::uint16_t kGuard = 0xCDAB;
constexpr std::uint16_t kFreeBit = 1;
constexpr int kChunkIndexShift = 6;
constexpr std::size_t kCommandLineScan = 259;
constexpr std::size_t kMaxMessage = 4095;

struct SizeClass {
  std::size_t lastChunkSize;
  std::uintptr_t freeHead;  // header address of the first free block, 0 when empty
};

struct Chunk {
  std::uintptr_t base;
  std::size_t size;
  int sizeClass;
  unsigned blockSize;
  unsigned stride;
  unsigned blockCount;
  std::uint64_t strideReciprocal;  // ceil(2^32 / stride): offsets divide by a multiply
};

// All of these are zero before any code runs, so the pool works during static initialisation.
SizeClass g_classes[kClassCount];
Chunk g_chunks[kMaxChunks];
// Chunk bases in address order with their chunk indices, for the exact pool-block test.
std::uintptr_t g_sortedBases[kMaxChunks];
unsigned g_sortedIndices[kMaxChunks];
unsigned g_lastFound = 0;  // the chunk the previous look-up found; most look-ups hit it again
std::atomic<unsigned> g_chunkCount {0};
std::mutex g_lock;
std::once_flag g_initialised;
bool g_switchedOff = false;

[[noreturn]] void ReportFault(const char* format, std::uintptr_t address) {
  char message[kMaxMessage + 1];
  std::snprintf(message, sizeof message, format, address);
  std::fprintf(stderr, "mem pool error dectect!\n%s\n", message);
  std::fflush(stderr);
  std::abort();
}

constexpr const char* kAllocCorrupt = "mp_alloc - detect block 0x%016" PRIXPTR " corrupt!";
constexpr const char* kFreeCorrupt = "mp_free - detect block 0x%016" PRIXPTR " corrupt!";
constexpr const char* kRepeatFree = "mp_free - repeat free block 0x%016" PRIXPTR "!";

void Initialise() {
  char16_t line[kCommandLineScan + 1] = {};
  const char16_t* source = GetCommandLineW();
  for (std::size_t i = 0; i < kCommandLineScan && source[i] != 0; ++i) {
    const char16_t c = source[i];
    line[i] = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
  }
  const std::u16string_view text(line);
  g_switchedOff = text.find(u"/disablemempool") != std::u16string_view::npos;
}

bool PoolIsOff() {
  std::call_once(g_initialised, Initialise);
  return g_switchedOff;
}

int ClassIndex(unsigned size) {
  if (size == 0) size = 1;
  if (size <= 32) return static_cast<int>((size - 1) / 8);
  if (size <= 96) return static_cast<int>((size - 33) / 16 + 4);
  if (size <= kLargestBlock) return static_cast<int>((size - 97) / 32 + 8);
  return -1;
}

std::uint16_t* HeaderOf(std::uintptr_t payload) { return reinterpret_cast<std::uint16_t*>(payload - 2); }
std::uint16_t* GuardOf(std::uintptr_t payload, unsigned blockSize) {
  return reinterpret_cast<std::uint16_t*>(payload + blockSize);
}
std::uintptr_t* LinkOf(std::uintptr_t payload) { return reinterpret_cast<std::uintptr_t*>(payload); }

// The chunk whose address range holds the address; null when none does. Caller holds the lock.
const Chunk* ChunkContaining(std::uintptr_t address) {
  const unsigned count = g_chunkCount.load(std::memory_order_relaxed);
  if (count == 0) return nullptr;
  const Chunk& last = g_chunks[g_lastFound];
  if (address >= last.base && address < last.base + last.size) return &last;
  const std::uintptr_t* after = std::upper_bound(g_sortedBases, g_sortedBases + count, address);
  if (after == g_sortedBases) return nullptr;
  const unsigned index = g_sortedIndices[after - 1 - g_sortedBases];
  const Chunk& chunk = g_chunks[index];
  if (address >= chunk.base + chunk.size) return nullptr;
  g_lastFound = index;
  return &chunk;
}

// The chunk when the pointer is exactly the payload of one of its blocks. Never reads memory that
// the pool does not own, so any heap pointer may be tested.
const Chunk* PoolChunkOf(std::uintptr_t payload) {
  if (payload == 0 || payload % kAlignment != 0) return nullptr;
  const Chunk* chunk = ChunkContaining(payload);
  if (chunk == nullptr || payload < chunk->base + kFirstPayloadOffset) return nullptr;
  // Offsets stay below 2^20 and strides below 2^9, where the reciprocal gives the exact quotient.
  const std::uint64_t offset = payload - chunk->base - kFirstPayloadOffset;
  const std::uint64_t block = (offset * chunk->strideReciprocal) >> 32;
  if (block * chunk->stride != offset || block >= chunk->blockCount) return nullptr;
  return chunk;
}

unsigned ChunkIndex(const Chunk* chunk) { return static_cast<unsigned>(chunk - g_chunks); }

bool HeaderNamesChunk(std::uintptr_t payload, const Chunk* chunk) {
  return (*HeaderOf(payload) >> kChunkIndexShift) == ChunkIndex(chunk) && (*HeaderOf(payload) & 0x3E) == 0;
}

// Carves a new chunk for the class into a free list in address order. Caller holds the lock.
bool MakeChunk(int sizeClass) {
  const unsigned index = g_chunkCount.load(std::memory_order_relaxed);
  if (index >= kMaxChunks) return false;
  SizeClass& owner = g_classes[sizeClass];
  const std::size_t size = std::clamp(owner.lastChunkSize * 2, kFirstChunkSize, kLargestChunkSize);
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return false;  // fresh anonymous pages are already zero

  Chunk& chunk = g_chunks[index];
  chunk.base = reinterpret_cast<std::uintptr_t>(memory);
  chunk.size = size;
  chunk.sizeClass = sizeClass;
  chunk.blockSize = kBlockSizes[sizeClass];
  chunk.stride = static_cast<unsigned>((chunk.blockSize + 4 + kAlignment - 1) & ~(kAlignment - 1));
  chunk.strideReciprocal = ((std::uint64_t {1} << 32) + chunk.stride - 1) / chunk.stride;
  // Whole blocks whose guard ends strictly before the chunk's end.
  const std::size_t used = kFirstPayloadOffset + chunk.blockSize + 2;
  chunk.blockCount = static_cast<unsigned>((size - used - 1) / chunk.stride + 1);

  const std::uint16_t freeHeader = static_cast<std::uint16_t>((index << kChunkIndexShift) | kFreeBit);
  for (unsigned i = 0; i < chunk.blockCount; ++i) {
    const std::uintptr_t payload = chunk.base + kFirstPayloadOffset + std::uintptr_t {i} * chunk.stride;
    *HeaderOf(payload) = freeHeader;
    *LinkOf(payload) = i + 1 < chunk.blockCount ? payload + chunk.stride - 2 : 0;
    *GuardOf(payload, chunk.blockSize) = kGuard;
  }
  owner.freeHead = chunk.base + kFirstPayloadOffset - 2;
  owner.lastChunkSize = size;

  const std::size_t at =
      static_cast<std::size_t>(std::upper_bound(g_sortedBases, g_sortedBases + index, chunk.base) - g_sortedBases);
  std::move_backward(g_sortedBases + at, g_sortedBases + index, g_sortedBases + index + 1);
  std::move_backward(g_sortedIndices + at, g_sortedIndices + index, g_sortedIndices + index + 1);
  g_sortedBases[at] = chunk.base;
  g_sortedIndices[at] = index;
  g_chunkCount.fetch_add(1, std::memory_order_relaxed);
  return true;
}

bool IsFreeBlockOfClass(std::uintptr_t header, int sizeClass) {
  const std::uintptr_t payload = header + 2;
  const Chunk* chunk = PoolChunkOf(payload);
  return chunk != nullptr && chunk->sizeClass == sizeClass && HeaderNamesChunk(payload, chunk) &&
         (*HeaderOf(payload) & kFreeBit) != 0;
}

// Stops the process when the block is not an intact block in use.
void CheckBlockInUse(std::uintptr_t payload, const Chunk* chunk, const char* corruptMessage) {
  if (!HeaderNamesChunk(payload, chunk) || *GuardOf(payload, chunk->blockSize) != kGuard) {
    ReportFault(corruptMessage, payload);
  }
}

}  // namespace

bool mp_isSwitchedOff() { return PoolIsOff(); }

void* mp_alloc(unsigned size) {
  const int sizeClass = ClassIndex(size);
  if (PoolIsOff() || sizeClass < 0) return std::malloc(size);

  std::unique_lock<std::mutex> lock(g_lock);
  SizeClass& owner = g_classes[sizeClass];
  if (owner.freeHead == 0 && !MakeChunk(sizeClass)) {
    lock.unlock();
    return std::malloc(size);
  }
  const std::uintptr_t payload = owner.freeHead + 2;
  const Chunk* chunk = PoolChunkOf(payload);
  if (chunk == nullptr || !HeaderNamesChunk(payload, chunk) || (*HeaderOf(payload) & kFreeBit) == 0 ||
      *GuardOf(payload, chunk->blockSize) != kGuard) {
    ReportFault(kAllocCorrupt, payload);
  }
  // An overwritten link would hand out memory that is not a free block of this class.
  const std::uintptr_t next = *LinkOf(payload);
  if (next != 0 && !IsFreeBlockOfClass(next, sizeClass)) ReportFault(kAllocCorrupt, payload);

  owner.freeHead = next;
  *HeaderOf(payload) &= static_cast<std::uint16_t>(~kFreeBit);
  *GuardOf(payload, chunk->blockSize) = kGuard;
  return reinterpret_cast<void*>(payload);
}

void mp_free(void* p) {
  if (p == nullptr) return;
  if (PoolIsOff()) return std::free(p);

  std::unique_lock<std::mutex> lock(g_lock);
  const std::uintptr_t payload = reinterpret_cast<std::uintptr_t>(p);
  const Chunk* chunk = PoolChunkOf(payload);
  if (chunk == nullptr) {
    lock.unlock();
    return std::free(p);
  }
  if (HeaderNamesChunk(payload, chunk) && (*HeaderOf(payload) & kFreeBit) != 0) ReportFault(kRepeatFree, payload);
  CheckBlockInUse(payload, chunk, kFreeCorrupt);

  SizeClass& owner = g_classes[chunk->sizeClass];
  *HeaderOf(payload) |= kFreeBit;
  *GuardOf(payload, chunk->blockSize) = kGuard;
  *LinkOf(payload) = owner.freeHead;
  owner.freeHead = payload - 2;
}

void* mp_realloc(void* p, unsigned size) {
  if (PoolIsOff()) return std::realloc(p, size);
  if (p == nullptr) return mp_alloc(size);

  std::unique_lock<std::mutex> lock(g_lock);
  const std::uintptr_t payload = reinterpret_cast<std::uintptr_t>(p);
  const Chunk* chunk = PoolChunkOf(payload);
  if (chunk == nullptr) {
    lock.unlock();
    return std::realloc(p, size);
  }
  // A block still on the free list belongs to the pool; handing it on would give it two owners.
  if ((*HeaderOf(payload) & kFreeBit) != 0) ReportFault(kFreeCorrupt, payload);
  CheckBlockInUse(payload, chunk, kFreeCorrupt);
  const unsigned blockSize = chunk->blockSize;
  if (blockSize >= size) return p;
  lock.unlock();

  void* grown = mp_alloc(size);
  if (grown == nullptr) return nullptr;
  std::memcpy(grown, p, blockSize);
  mp_free(p);
  return grown;
}

unsigned mp_size(void* p) {
  if (p == nullptr) return 0;
  if (!PoolIsOff()) {
    std::lock_guard<std::mutex> lock(g_lock);
    if (const Chunk* chunk = PoolChunkOf(reinterpret_cast<std::uintptr_t>(p))) return chunk->blockSize;
  }
  return static_cast<unsigned>(malloc_usable_size(p));
}

void* mp_blockContaining(const void* address) {
  if (address == nullptr || PoolIsOff()) return nullptr;
  std::lock_guard<std::mutex> lock(g_lock);
  const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(address);
  const Chunk* chunk = ChunkContaining(at);
  if (chunk == nullptr || at < chunk->base + kFirstPayloadOffset) return nullptr;
  const std::uintptr_t block = (at - chunk->base - kFirstPayloadOffset) / chunk->stride;
  if (block >= chunk->blockCount) return nullptr;
  const std::uintptr_t payload = chunk->base + kFirstPayloadOffset + block * chunk->stride;
  if (at >= payload + chunk->blockSize || !HeaderNamesChunk(payload, chunk) || (*HeaderOf(payload) & kFreeBit) != 0) {
    return nullptr;
  }
  return reinterpret_cast<void*>(payload);
}

void* ks_allocate(std::size_t size) { return size > UINT_MAX ? std::malloc(size) : mp_alloc(static_cast<unsigned>(size)); }

void* ks_reallocate(void* p, std::size_t size) {
  return size > UINT_MAX ? nullptr : mp_realloc(p, static_cast<unsigned>(size));
}

void ks_deallocate(void* p) { mp_free(p); }
