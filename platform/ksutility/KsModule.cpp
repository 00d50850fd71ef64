/*
 * Finds the folder of the module that holds an address, and loads shared libraries only by
 * absolute path through dlopen and dlsym. moduleFolderOf looks the module up by address without
 * changing its reference count, then turns its file name into a canonical folder. The other two
 * functions are guards around dlopen and dlsym.
 */
#include "ksutility/KsModule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#include <string>

#include "kernel/Module.h"

namespace KsUtility {
namespace system {

namespace {

// Size, in UTF-16 units, of the buffer for a module's file name; a name that fills the whole
// buffer is treated as cut off and gives an empty result.
constexpr DWORD kPathCapacity = 4096;

}  // namespace

QString moduleFolderOf(const void* address) {
  HMODULE module = nullptr;
  constexpr DWORD kFromAddress = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
  if (!GetModuleHandleExW(kFromAddress, static_cast<LPCWSTR>(address), &module)) return {};
  std::u16string file(kPathCapacity, u'\0');
  const DWORD length = GetModuleFileNameW(module, file.data(), kPathCapacity);
  if (length == 0 || length >= kPathCapacity) return {};
  file.resize(length);
  const QFileInfo found(QString::fromUtf16(file.data(), static_cast<int>(file.size())));
  // canonicalPath resolves links and drops the file name, leaving the real folder.
  return found.canonicalPath() + QLatin1Char('/');
}

void* loadLibraryEx(const QString& absolutePath) {
  // A bare name would go through the library search path.
  if (!QDir::isAbsolutePath(absolutePath)) return nullptr;
  // RTLD_NOW resolves every symbol at load, so a missing one fails here rather than at first call;
  // RTLD_LOCAL keeps the library's symbols out of lookups for libraries loaded later.
  return dlopen(QFile::encodeName(absolutePath).constData(), RTLD_NOW | RTLD_LOCAL);
}

void* getProcAddress(void* library, const char* name) {
  if (library == nullptr || name == nullptr) return nullptr;
  return dlsym(library, name);
}

}  // namespace system
}  // namespace KsUtility
