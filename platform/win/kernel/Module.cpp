#include "kernel/Module.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/ErrorCodes.h"
#include "base/LastError.h"
#include "kernel/TextConversion.h"

namespace {

std::u16string ProgramPath() {
  std::error_code error;
  const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::u16string() : winport::Utf8ToUtf16(path.string());
}

// The program's own handle (glibc's handles are link maps; the program's is the chain's head).
HMODULE ProgramHandle() {
  static void* const program = dlopen(nullptr, RTLD_LAZY);
  return static_cast<HMODULE>(program);
}

// The link map a handle names, or null when it names no loaded module. A handle is only read after
// it was found among the loaded modules, so a stale or made-up one cannot be dereferenced.
const link_map* LoadedModule(HMODULE module) {
  const link_map* head = nullptr;
  if (dlinfo(ProgramHandle(), RTLD_DI_LINKMAP, &head) != 0 || head == nullptr) return nullptr;
  while (head->l_prev != nullptr) head = head->l_prev;
  for (const link_map* map = head; map != nullptr; map = map->l_next) {
    if (reinterpret_cast<const void*>(map) == static_cast<const void*>(module)) return map;
  }
  return nullptr;
}

std::u16string ModulePath(HMODULE module) {
  if (module == nullptr || module == ProgramHandle()) return ProgramPath();
  const link_map* map = LoadedModule(module);
  if (map == nullptr || map->l_name == nullptr || map->l_name[0] == '\0') return {};
  return winport::Utf8ToUtf16(map->l_name);
}

}  // namespace

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
  if (module != nullptr && module != ProgramHandle() && LoadedModule(module) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const std::u16string path = ModulePath(module);
  if (path.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  if (size == 0 || fileName == nullptr) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  const DWORD copied = static_cast<DWORD>(std::min<std::size_t>(path.size(), size - 1));
  std::copy_n(path.data(), copied, fileName);
  fileName[copied] = 0;
  if (copied < path.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  SetLastError(ERROR_SUCCESS);
  return copied;
}

BOOL GetModuleHandleExW(DWORD flags, LPCWSTR name, HMODULE* module) {
  if (module == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *module = nullptr;
  if ((flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) == 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  Dl_info info {};
  link_map* map = nullptr;
  if (dladdr1(name, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 || map == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  const link_map* program = nullptr;
  dlinfo(ProgramHandle(), RTLD_DI_LINKMAP, &program);
  if (map == program) {
    *module = ProgramHandle();
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  // Another reference on the library, the one a Win32 caller gives back with FreeLibrary.
  void* handle = dlopen(map->l_name, RTLD_LAZY | RTLD_NOLOAD);
  if (handle == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  if ((flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT) != 0) dlclose(handle);
  *module = static_cast<HMODULE>(handle);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}
