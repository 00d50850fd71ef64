// Reports, one line each, what the engine sees of this process's command line:
//   token <text>        every token of GetCommandLineW, in order
//   container <name> pool|heap   where one of the engine's containers put its first element
//   pool off|on         whether "/disablemempool" switched the memory pool off
//   size <n> heap <m>   mp_size of a 20-byte block and the C heap's size of the same block

#include <malloc.h>

#include <cstdio>
#include <string>

#include "core/ClassRegistry.h"
#include "core/GuardRegistry.h"
#include "core/KsApplication.h"
#include "core/KsCommandLine.h"
#include "core/MemoryPool.h"
#include "kernel/CommandLine.h"
#include "kernel/TextConversion.h"

namespace {

void ReportContainer(const char* name, const void* element) {
  std::printf("container %s %s\n", name, mp_blockContaining(element) != nullptr ? "pool" : "heap");
}

}  // namespace

int main() {
  const KsCommandLine line {KsString(GetCommandLineW())};
  for (int i = 0; i < line.count(); ++i) {
    const KsString token = line.at(i);
    std::printf("token %s\n", winport::Utf16ToUtf8(std::u16string_view(token.data(), token.length())).c_str());
  }
  // The containers of the class registry, the guard registry and the application's window set.
  ClassRegistry::NameMap names {{KsString("KsProbe"), nullptr}};
  ReportContainer("names", &*names.begin());
  ClassRegistry::IdMap ids {{1, nullptr}};
  ReportContainer("ids", &*ids.begin());
  GuardRegistry::GuardMap guards {{nullptr, nullptr}};
  ReportContainer("guards", &*guards.begin());
  GuardRegistry::ReleasedList released {nullptr};
  ReportContainer("released", released.data());
  KsApplication::WindowSet windows;
  windows.edit().insert(nullptr);
  ReportContainer("windows", &*windows->begin());
  std::printf("pool %s\n", mp_isSwitchedOff() ? "off" : "on");
  void* block = mp_alloc(20);
  std::printf("size %u heap %zu\n", mp_size(block), mp_isSwitchedOff() ? malloc_usable_size(block) : 0);
  mp_free(block);
  return 0;
}
