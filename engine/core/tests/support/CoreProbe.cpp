// Reports, one line each, what the engine sees of this process's command line:
//   token <text>        every token of GetCommandLineW, in order
//   pool off|on         whether "/disablemempool" switched the memory pool off
//   size <n> heap <m>   mp_size of a 20-byte block and the C heap's size of the same block

#include <malloc.h>

#include <cstdio>
#include <string>

#include "core/KsCommandLine.h"
#include "core/MemoryPool.h"
#include "kernel/CommandLine.h"
#include "kernel/TextConversion.h"

int main() {
  const KsCommandLine line {KsString(GetCommandLineW())};
  for (int i = 0; i < line.count(); ++i) {
    const KsString token = line.at(i);
    std::printf("token %s\n", winport::Utf16ToUtf8(std::u16string_view(token.data(), token.length())).c_str());
  }
  std::printf("pool %s\n", mp_isSwitchedOff() ? "off" : "on");
  void* block = mp_alloc(20);
  std::printf("size %u heap %zu\n", mp_size(block), mp_isSwitchedOff() ? malloc_usable_size(block) : 0);
  mp_free(block);
  return 0;
}
