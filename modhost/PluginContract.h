#pragma once
// The binary contract between modhost and the plug-in libraries it loads. Plug-ins are built
// against this header alone, so it carries no modhost types. On 64-bit Linux the structures that hold
// pointers are wider than on the 32-bit system they were first laid out for; their size fields carry
// the sizes of this build, and the assertions below keep the layout from drifting.

#include <cstddef>
#include <cstdint>

extern "C" {

struct _VPPInstance {
  void* pdata;  // the plug-in's own; NULL at load
  void* ndata;  // the role's handler
};

struct PluginEventArgs {
  std::uint16_t eventId;  // the low 16 bits of the event id
  std::uint16_t padding;
  std::uint32_t wparam;
  std::uint32_t lparam;
};

typedef int (*PluginHostCallback)(_VPPInstance* instance, int value, void* data);

struct HostFunctions {
  std::uint32_t size;
  PluginHostCallback call1;
  PluginHostCallback call2;
};

typedef void (*PluginStartEntry)(_VPPInstance* instance, HostFunctions* host);
typedef void (*PluginStopEntry)(_VPPInstance* instance);
typedef void (*PluginInitDuiEntry)(_VPPInstance* instance, int value);
typedef void (*PluginReservedEntry)(void);
typedef void (*PluginSetIntValueEntry)(_VPPInstance* instance, int key, int* value);
typedef void (*PluginOnEventEntry)(_VPPInstance* instance, PluginEventArgs* args);

struct PluginEntryPoints {
  std::uint16_t size;  // 0 in the table handed to the plug-in, the full size in the host's copy
  std::uint16_t padding;
  PluginStartEntry start;
  PluginStopEntry stop;
  PluginInitDuiEntry initDui;
  PluginReservedEntry reservedEntry;
  PluginSetIntValueEntry setIntValue;
  PluginOnEventEntry onEvent;
};

struct _VPPluginInfo {
  char id[64];
  char name[16];
  char file[256];
  char layout[64];
  char extra[256];
  bool hasDisplay;
};

// The three exports every plug-in library has, looked up by these names.
typedef void (*VPPLugin_InitializeFunction)(void);
typedef int (*VPPLugin_GetEntryPointsFunction)(const char* pluginId, PluginEntryPoints* table);
typedef void (*VPPLugin_ShutdownFunction)(void);

}  // extern "C"

namespace modhost {

constexpr const char kInitializeExport[] = "VPPLugin_Initialize";
constexpr const char kGetEntryPointsExport[] = "VPPLugin_GetEntryPoints";
constexpr const char kShutdownExport[] = "VPPLugin_Shutdown";

constexpr std::uint16_t kPluginEntryPointsSize = 56;
constexpr std::uint32_t kHostFunctionsSize = 24;

}  // namespace modhost

static_assert(sizeof(void*) == 8, "the contract below is laid out for 64-bit pointers");
static_assert(sizeof(_VPPInstance) == 16, "instance handle layout");
static_assert(sizeof(PluginEventArgs) == 12 && offsetof(PluginEventArgs, wparam) == 4 &&
                  offsetof(PluginEventArgs, lparam) == 8,
              "event arguments hold no pointers and keep their layout");
static_assert(sizeof(HostFunctions) == modhost::kHostFunctionsSize && offsetof(HostFunctions, call1) == 8 &&
                  offsetof(HostFunctions, call2) == 16,
              "host function table layout");
static_assert(sizeof(PluginEntryPoints) == modhost::kPluginEntryPointsSize &&
                  offsetof(PluginEntryPoints, start) == 8 && offsetof(PluginEntryPoints, stop) == 16 &&
                  offsetof(PluginEntryPoints, initDui) == 24 && offsetof(PluginEntryPoints, reservedEntry) == 32 &&
                  offsetof(PluginEntryPoints, setIntValue) == 40 && offsetof(PluginEntryPoints, onEvent) == 48,
              "entry table layout");
static_assert(sizeof(_VPPluginInfo) == 657 && offsetof(_VPPluginInfo, name) == 64 &&
                  offsetof(_VPPluginInfo, file) == 80 && offsetof(_VPPluginInfo, layout) == 336 &&
                  offsetof(_VPPluginInfo, extra) == 400 && offsetof(_VPPluginInfo, hasDisplay) == 656,
              "plug-in information record holds no pointers and keeps its layout");
