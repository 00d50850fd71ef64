/*
 * Library start-up for libpanekit.so. The loader's constructor hook calls Init, which registers
 * the skin folder found beside the library.
 */
#include "VPDllModule.h"

#include <array>

#include "kernel/Module.h"
#include "vpbase/Logging.h"
#include "vpuifrm/VPDUIManager.h"

namespace {

constexpr char16_t kSkinFolder[] = u"panekit-skin";
constexpr DWORD kPathCapacity = 520;

std::u16string FolderOfThisLibrary() {
  HMODULE module = nullptr;
  constexpr DWORD kFromAddress = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
  // Finds the module that contains this function's own address without changing its reference
  // count.
  if (!GetModuleHandleExW(kFromAddress, reinterpret_cast<LPCWSTR>(&FolderOfThisLibrary), &module)) return {};
  std::array<WCHAR, kPathCapacity> path {};
  const DWORD length = GetModuleFileNameW(module, path.data(), kPathCapacity);
  // A length at capacity means the path was truncated, so no folder is returned.
  if (length == 0 || length >= kPathCapacity) return {};
  std::u16string folder(path.data(), length);
  // For example, "/opt/p/libpanekit.so" gives "/opt/p/"; a path with no '/' gives npos + 1 == 0,
  // which leaves an empty string.
  folder.erase(folder.find_last_of(u'/') + 1);
  return folder;
}

__attribute__((constructor)) void LibraryLoaded() { VPDllModule::instance().Init(); }

__attribute__((destructor)) void LibraryUnloaded() { VPDllModule::instance().Term(); }

}  // namespace

VPDllModule& VPDllModule::instance() {
  static VPDllModule module;
  return module;
}

const std::u16string& VPDllModule::libraryFolder() {
  // Computed on first call only; later calls return the same string.
  static const std::u16string folder = FolderOfThisLibrary();
  return folder;
}

void VPDllModule::Init() {
  // An empty library folder leaves just the bare skin folder name.
  const std::u16string skin = libraryFolder() + kSkinFolder;
  if (vpdui_add_skin_folder(skin.c_str()) == 0) LOG(WARNING) << "panekit's skin folder is missing";
}

void VPDllModule::Term() {}
