// A host whose allocations fail one at a time: for each component name given, the first run of
// `createComInstance` fails its 1st allocation, the next run its 2nd, and so on, until a run ends
// before its failure came. One line per run: "<name> <allocation> <HRESULT in hex>", the last with
// allocation 0 (none failed).
// The caller points HOME and the XDG folders at a fresh folder and sets QT_QPA_PLATFORM.

#include "component/ExtendaInterfaces.h"
#include "component/KsComponentTable.h"

#include <QApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

// Counts down the allocations until the one that fails; 0 when none is to fail. Only the main
// thread arms it, and only around the call it tests.
thread_local long t_allocationsBeforeFailure = 0;
thread_local bool t_failed = false;

constexpr long kMostAllocations = 100000;

}  // namespace

__attribute__((visibility("default"))) void* operator new(std::size_t size) {
  if (t_allocationsBeforeFailure > 0 && --t_allocationsBeforeFailure == 0) {
    t_failed = true;
    throw std::bad_alloc();
  }
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
__attribute__((visibility("default"))) void* operator new[](std::size_t size) { return operator new(size); }
__attribute__((visibility("default"))) void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
__attribute__((visibility("default"))) void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
__attribute__((visibility("default"))) void operator delete(void* memory) noexcept { std::free(memory); }
__attribute__((visibility("default"))) void operator delete[](void* memory) noexcept { std::free(memory); }
__attribute__((visibility("default"))) void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
__attribute__((visibility("default"))) void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
__attribute__((visibility("default"))) void operator delete(void* memory, const std::nothrow_t&) noexcept {
  std::free(memory);
}
__attribute__((visibility("default"))) void operator delete[](void* memory, const std::nothrow_t&) noexcept {
  std::free(memory);
}

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  for (int n = 1; n < argc; ++n) {
    for (long allocation = 1; allocation <= kMostAllocations; ++allocation) {
      void* out = nullptr;
      t_failed = false;
      t_allocationsBeforeFailure = allocation;
      const HRESULT result = createComInstance(argv[n], nullptr, &out);
      t_allocationsBeforeFailure = 0;
      if (out != nullptr) static_cast<ksComponentBase*>(out)->release();
      std::printf("%s %ld 0x%08X\n", argv[n], t_failed ? allocation : 0L, static_cast<std::uint32_t>(result));
      if (!t_failed) break;
    }
  }
  return 0;
}
