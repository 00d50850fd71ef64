#include "modhost/PluginModuleLoader.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "modhost/LibraryFile.h"
#include "modhost/RegularFile.h"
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

// Where the opened file lies now, every link resolved; empty when that cannot be read.
std::string OpenedPath(int fd) {
  char path[PATH_MAX];
  const ssize_t length = readlink(ProcPath(fd).c_str(), path, sizeof(path));
  return length > 0 && static_cast<std::size_t>(length) < sizeof(path) ? std::string(path, length) : std::string();
}

}  // namespace

PluginModuleLoader::PluginModuleLoader(std::string pluginFolder, std::string programFolder)
    : pluginFolder_(std::move(pluginFolder)), programFolder_(std::move(programFolder)) {}

LibraryFile PluginModuleLoader::Open(const std::string& moduleName) const {
  if (moduleName.empty()) {
    LOG(WARNING) << "a plug-in library without a name";
    return LibraryFile();
  }
  if (moduleName[0] == '/') {
    const int fd = OpenRegularFile(moduleName);
    if (fd < 0) LOG(WARNING) << "plug-in library " << moduleName << " is no regular file";
    return LibraryFile(fd, moduleName);
  }
  if (moduleName.find('/') != std::string::npos) {
    LOG(WARNING) << "plug-in library name " << moduleName << " is neither a plain file name nor an absolute path";
    return LibraryFile();
  }
  for (const std::string* folder : {&pluginFolder_, &programFolder_}) {
    if (folder->empty()) continue;
    std::string candidate = *folder + moduleName;
    if (!IsRegularFile(candidate)) continue;
    // What is loaded is the file the name leads to, which must lie in the folder: a link that leads
    // out of it would load code that the installation does not carry. The file is checked again
    // once opened, since the folder may change in between.
    const std::string canonicalFolder = CanonicalPath(*folder);
    std::string target = CanonicalPath(candidate);
    if (!IsInside(target, canonicalFolder)) {
      LOG(WARNING) << "plug-in library " << candidate << " leads out of its folder, to " << target;
      return LibraryFile();
    }
    LibraryFile file(OpenRegularFile(target, false), target);
    if (!file || !IsInside(OpenedPath(file.fd()), canonicalFolder)) {
      LOG(WARNING) << "plug-in library " << candidate << " changed while it was opened; refused";
      return LibraryFile();
    }
    return file;
  }
  LOG(WARNING) << "plug-in library " << moduleName << " is not in the plug-in or program folder";
  return LibraryFile();
}

int PluginModuleLoader::ResolvePluginEntries(void* library, PluginModuleEntries* entries) {
  entries->initialize = reinterpret_cast<VPPLugin_InitializeFunction>(dlsym(library, kInitializeExport));
  entries->getEntryPoints = reinterpret_cast<VPPLugin_GetEntryPointsFunction>(dlsym(library, kGetEntryPointsExport));
  entries->shutdown = reinterpret_cast<VPPLugin_ShutdownFunction>(dlsym(library, kShutdownExport));
  if (entries->initialize && entries->getEntryPoints && entries->shutdown) return kModuleBound;
  *entries = PluginModuleEntries();
  return kModuleEntryMissing;
}

}  // namespace modhost
