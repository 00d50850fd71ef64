// A plug-in library for the tests, built in three forms: well-formed, without "VPPLugin_Shutdown"
// (TEST_PLUGIN_NO_SHUTDOWN), and one whose entry-point call fails (TEST_PLUGIN_REFUSE). It writes
// one line per call into the file that MODHOST_TEST_PLUGIN_LOG names, so that a test can see what
// the host called, in which order, with what.

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

#include "modhost/PluginContract.h"

#ifndef TEST_PLUGIN_NAME
#define TEST_PLUGIN_NAME "good"
#endif

#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int kSlotCount = 8;  // plug-in ids one library can serve in a test
std::string g_slotIds[kSlotCount];
[[maybe_unused]] int g_usedSlots = 0;

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

void Log(const char* format, ...) {
  const char* path = std::getenv("MODHOST_TEST_PLUGIN_LOG");
  if (path == nullptr) return;
  FILE* file = std::fopen(path, "a");
  if (file == nullptr) return;
  std::fprintf(file, "%s ", TEST_PLUGIN_NAME);
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(file, format, arguments);
  va_end(arguments);
  std::fputc('\n', file);
  std::fclose(file);
}

// Each id the library serves gets its own set of entries, so that every call tells whose it is.
template <int Slot>
struct SlotEntries {
  static const char* Id() { return g_slotIds[Slot].c_str(); }

  static void Start(_VPPInstance* instance, HostFunctions* host) {
    if (const char* delay = std::getenv("MODHOST_TEST_PLUGIN_START_DELAY_MS")) {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(delay)));  // holds up the plug-in thread
    }
    int first = host->call1 ? host->call1(instance, 7, nullptr) : -1;
    int second = host->call2 ? host->call2(instance, 8, nullptr) : -1;
    int unanswered = host->call1 ? host->call1(nullptr, 9, nullptr) : -1;
    Log("start %s hostsize=%u call1=%d call2=%d call1null=%d pdata=%s", Id(), host->size, first, second,
        unanswered, instance->pdata == nullptr ? "null" : "set");
    instance->pdata = instance;
  }
  static void Stop(_VPPInstance*) { Log("stop %s", Id()); }
  static void InitDui(_VPPInstance*, int value) { Log("initdui %s %d", Id(), value); }
  static void SetIntValue(_VPPInstance*, int key, int* value) {
    Log("setint %s %d %d", Id(), key, *value);
    *value += 100;  // must not reach the next plug-in
  }
  static void OnEvent(_VPPInstance*, PluginEventArgs* args) {
    Log("event %s %u %u %u", Id(), args->eventId, args->wparam, args->lparam);
  }

  static void Fill(PluginEntryPoints* table) {
    table->start = &Start;
    table->stop = &Stop;
    table->initDui = &InitDui;
    table->setIntValue = &SetIntValue;
    table->onEvent = &OnEvent;
  }
};

template <int... Slots>
void FillSlot(int slot, PluginEntryPoints* table, std::integer_sequence<int, Slots...>) {
  ((slot == Slots ? SlotEntries<Slots>::Fill(table) : void()), ...);
}

}  // namespace

PLUGIN_EXPORT void VPPLugin_Initialize() { Log("initialize"); }

PLUGIN_EXPORT int VPPLugin_GetEntryPoints(const char* pluginId, PluginEntryPoints* table) {
  Log("entries %s size=%u zeroed=%s", pluginId, table->size, table->start == nullptr && table->onEvent == nullptr ? "yes" : "no");
#ifdef TEST_PLUGIN_REFUSE
  return 5;
#else
  int slot = 0;
  while (slot < g_usedSlots && g_slotIds[slot] != pluginId) ++slot;
  if (slot == kSlotCount) return 6;
  if (slot == g_usedSlots) g_slotIds[g_usedSlots++] = pluginId;
  FillSlot(slot, table, std::make_integer_sequence<int, kSlotCount>());
  return 0;
#endif
}

#ifndef TEST_PLUGIN_NO_SHUTDOWN
PLUGIN_EXPORT void VPPLugin_Shutdown() { Log("shutdown"); }
#endif
