#pragma once
// Finds and binds plug-in libraries. A plain module name (a file name without "/") is looked up in
// the plug-in folder, then beside the program, and never through LD_LIBRARY_PATH or the system's
// library path, so that only libraries the installation carries can be loaded; the file it names
// there must lie in that folder once links are followed. An absolute name is used as written. Any
// other name (one with a folder in it, "../" included) is refused.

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

  // The path the name stands for (for a plain name, the file it leads to in the first folder that
  // has it); empty (logged) when there is none or the name is refused.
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
