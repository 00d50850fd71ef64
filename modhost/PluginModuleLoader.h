#pragma once
// Finds and binds plug-in libraries. A bare module name is looked up in the plug-in folder, then
// beside the program, and never through LD_LIBRARY_PATH or the system's library path, so that only
// libraries the installation carries can be loaded; an absolute name is used as written.

#include <string>

#include "modhost/PluginContract.h"

namespace modhost {

struct PluginModuleEntries {
  VPPLugin_InitializeFunction initialize { nullptr };
  VPPLugin_GetEntryPointsFunction getEntryPoints { nullptr };
  VPPLugin_ShutdownFunction shutdown { nullptr };
};

// Result codes of binding a module.
constexpr int kModuleBound = 0;
constexpr int kModuleNotLoaded = 20;
constexpr int kModuleEntryMissing = 23;

class PluginModuleLoader {
 public:
  // pluginFolder and programFolder end with "/"; either may be empty (not searched).
  PluginModuleLoader(std::string pluginFolder, std::string programFolder);

  // The path the name stands for: the first candidate that exists, else empty.
  std::string ResolvePath(const std::string& moduleName) const;
  // The process's handle of the library at that path when it is loaded already, else null. A
  // returned handle counts as one more load, which is never given back.
  static void* LoadedHandle(const std::string& path);
  // Null when the library does not load (logged).
  static void* Load(const std::string& path);
  // kModuleBound, or kModuleEntryMissing when any of the three exports is missing.
  static int ResolvePluginEntries(void* library, PluginModuleEntries* entries);
  static void Free(void* library);

 private:
  std::string pluginFolder_;
  std::string programFolder_;
};

}  // namespace modhost
