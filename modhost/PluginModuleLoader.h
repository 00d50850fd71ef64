#pragma once
// Finds, opens and binds plug-in libraries. A plain module name (a file name without "/") is looked
// up in the plug-in folder, then beside the program, and never through LD_LIBRARY_PATH or the
// system's library path, so that only libraries the installation carries can be loaded; the file it
// names there must lie in that folder once links are followed. An absolute name is used as written.
// Any other name (one with a folder in it, "../" included) is refused. The file is opened once and
// what was opened is checked and loaded, so that the checks hold for the library loaded.

#include <string>

#include "modhost/LibraryFile.h"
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

  // The regular file the name stands for (for a plain name, the file it leads to in the first folder
  // that has it), opened; an empty one (logged) when there is none or the name is refused.
  LibraryFile Open(const std::string& moduleName) const;
  // kModuleBound, or kModuleEntryMissing when any of the three exports is missing.
  static int ResolvePluginEntries(void* library, PluginModuleEntries* entries);

 private:
  std::string pluginFolder_;
  std::string programFolder_;
};

}  // namespace modhost
