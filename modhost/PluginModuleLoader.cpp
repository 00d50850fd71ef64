#include "modhost/PluginModuleLoader.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <utility>

#include "vpbase/Logging.h"

namespace modhost {
namespace {

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The path with every link and "." or ".." resolved; empty when it cannot be.
std::string CanonicalPath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

bool IsInside(const std::string& path, const std::string& folder) {
  if (path.empty() || folder.empty()) return false;
  const std::string prefix = folder.back() == '/' ? folder : folder + '/';
  return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

PluginModuleLoader::PluginModuleLoader(std::string pluginFolder, std::string programFolder)
    : pluginFolder_(std::move(pluginFolder)), programFolder_(std::move(programFolder)) {}

std::string PluginModuleLoader::ResolvePath(const std::string& moduleName) const {
  if (moduleName.empty()) {
    LOG(WARNING) << "a plug-in library without a name";
    return std::string();
  }
  if (moduleName[0] == '/') {
    if (IsRegularFile(moduleName)) return moduleName;
    LOG(WARNING) << "plug-in library " << moduleName << " is no regular file";
    return std::string();
  }
  if (moduleName.find('/') != std::string::npos) {
    LOG(WARNING) << "plug-in library name " << moduleName << " is neither a plain file name nor an absolute path";
    return std::string();
  }
  for (const std::string* folder : {&pluginFolder_, &programFolder_}) {
    if (folder->empty()) continue;
    std::string candidate = *folder + moduleName;
    if (!IsRegularFile(candidate)) continue;
    // What is loaded is the file the name leads to, which must lie in the folder: a link that leads
    // out of it would load code that the installation does not carry.
    std::string target = CanonicalPath(candidate);
    if (!IsInside(target, CanonicalPath(*folder))) {
      LOG(WARNING) << "plug-in library " << candidate << " leads out of its folder, to " << target;
      return std::string();
    }
    return target;
  }
  LOG(WARNING) << "plug-in library " << moduleName << " is not in the plug-in or program folder";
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
