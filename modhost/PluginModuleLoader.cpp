#include "modhost/PluginModuleLoader.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <utility>

#include "vpbase/Logging.h"

namespace modhost {
namespace {

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

PluginModuleLoader::PluginModuleLoader(std::string pluginFolder, std::string programFolder)
    : pluginFolder_(std::move(pluginFolder)), programFolder_(std::move(programFolder)) {}

std::string PluginModuleLoader::ResolvePath(const std::string& moduleName) const {
  if (moduleName.empty()) return std::string();
  if (moduleName[0] == '/') return IsRegularFile(moduleName) ? moduleName : std::string();
  for (const std::string* folder : {&pluginFolder_, &programFolder_}) {
    if (folder->empty()) continue;
    std::string candidate = *folder + moduleName;
    if (IsRegularFile(candidate)) return candidate;
  }
  return std::string();
}

void* PluginModuleLoader::LoadedHandle(const std::string& path) {
  return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
}

void* PluginModuleLoader::Load(const std::string& path) {
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = dlerror();
    LOG(WARNING) << "plug-in library " << path << " does not load: " << (reason ? reason : "");
  }
  return library;
}

int PluginModuleLoader::ResolvePluginEntries(void* library, PluginModuleEntries* entries) {
  entries->initialize = reinterpret_cast<VPPLugin_InitializeFunction>(dlsym(library, kInitializeExport));
  entries->getEntryPoints = reinterpret_cast<VPPLugin_GetEntryPointsFunction>(dlsym(library, kGetEntryPointsExport));
  entries->shutdown = reinterpret_cast<VPPLugin_ShutdownFunction>(dlsym(library, kShutdownExport));
  if (entries->initialize && entries->getEntryPoints && entries->shutdown) return kModuleBound;
  *entries = PluginModuleEntries();
  return kModuleEntryMissing;
}

void PluginModuleLoader::Free(void* library) {
  if (library != nullptr) dlclose(library);
}

}  // namespace modhost
