#include "kernel/GlobalMemory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "base/ErrorCodes.h"
#include "base/LastError.h"

namespace {

struct BlockTable {
  std::mutex lock;
  std::unordered_map<void*, SIZE_T> sizes;
};

BlockTable& Blocks() {
  // Never destroyed: blocks may be freed by code that runs during static destruction.
  static BlockTable* table = new BlockTable();
  return *table;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  if ((flags & ~GMEM_ZEROINIT) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // malloc(0) may give null; a block of 0 bytes still needs an address of its own.
  void* memory = (flags & GMEM_ZEROINIT) != 0 ? std::calloc(bytes == 0 ? 1 : bytes, 1) : std::malloc(bytes == 0 ? 1 : bytes);
  if (memory == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  BlockTable& table = Blocks();
  std::lock_guard<std::mutex> guard(table.lock);
  table.sizes[memory] = bytes;
  return memory;
}

HGLOBAL GlobalFree(HGLOBAL block) {
  BlockTable& table = Blocks();
  {
    std::lock_guard<std::mutex> guard(table.lock);
    if (table.sizes.erase(block) == 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      return block;
    }
  }
  std::free(block);
  return nullptr;
}

SIZE_T GlobalSize(HGLOBAL block) {
  BlockTable& table = Blocks();
  std::lock_guard<std::mutex> guard(table.lock);
  const auto found = table.sizes.find(block);
  if (found == table.sizes.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return found->second;
}
