/*
 * Resolves the shell's special-folder queries from environment variables. FolderPath turns a CSIDL
 * into an absolute path or nothing, and both the path and the item-list entry points go through it
 * and trim closing slashes. SHGetSpecialFolderLocation hands out a heap ITEMIDLIST holding that
 * path. SHGetPathFromIDListW reads it back, and ILFree or CoTaskMemFree delete it. Every copy into
 * a caller's buffer is limited to MAX_PATH UTF-16 units, counting the terminating null.
 */
#include "shell/ShellFolders.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "base/ErrorCodes.h"
#include "kernel/TextConversion.h"

// Holds only the resolved path; it is made with new, so both free functions release it with
// delete.
struct ITEMIDLIST {
  std::string path;
};

namespace {

// Rejects an unset variable, an empty one (its first char is the null) and any relative value. For
// example, HOME="home/u" gives nullopt.
std::optional<std::string> AbsoluteVariable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::string(value);
}

std::optional<std::string> DataHome() {
  if (auto data = AbsoluteVariable("XDG_DATA_HOME")) return data;
  if (auto home = AbsoluteVariable("HOME")) return *home + "/.local/share";
  return std::nullopt;
}

// The create flag is masked off, so 0x801A resolves exactly like CSIDL_APPDATA; creating is driven
// by the separate argument instead.
std::optional<std::string> FolderPath(int csidl) {
  switch (csidl & ~CSIDL_FLAG_CREATE) {
    case CSIDL_APPDATA:
      return DataHome();
    case CSIDL_DESKTOPDIRECTORY:
      if (auto desktop = AbsoluteVariable("XDG_DESKTOP_DIR")) return desktop;
      if (auto home = AbsoluteVariable("HOME")) return *home + "/Desktop";
      return std::nullopt;
    case CSIDL_STARTMENU:
      if (auto data = DataHome()) return *data + "/applications";
      return std::nullopt;
    case CSIDL_PROGRAMS:
      if (auto data = DataHome()) return *data + "/applications/Programs";
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

// Stops at one character so that "/" survives; "/a//" becomes "/a".
std::string TrimClosingSeparators(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Copies a path into a MAX_PATH buffer; false when it does not fit.
bool CopyPath(const std::string& path, LPWSTR out) {
  const std::u16string wide = winport::Utf8ToUtf16(path);
  // Uses >= because the terminating null needs a unit too, so MAX_PATH - 1 units is the longest
  // path that fits.
  if (wide.size() >= static_cast<std::size_t>(MAX_PATH)) return false;
  std::memcpy(out, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
  return true;
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

BOOL SHGetSpecialFolderPathW(HWND, LPWSTR path, int csidl, BOOL create) {
  if (path == nullptr) return FALSE;
  const std::optional<std::string> folder = FolderPath(csidl);
  if (!folder) return FALSE;
  const std::string trimmed = TrimClosingSeparators(*folder);
  // The error code from create_directories is not checked; success is judged afterwards by
  // IsDirectory, so an existing folder passes and a regular file at that path fails.
  if (create) {
    std::error_code error;
    std::filesystem::create_directories(trimmed, error);
    if (!IsDirectory(trimmed)) return FALSE;
  }
  return CopyPath(trimmed, path) ? TRUE : FALSE;
}

HRESULT SHGetSpecialFolderLocation(HWND, int csidl, PIDLIST_ABSOLUTE* result) {
  if (result == nullptr) return E_INVALIDARG;
  *result = nullptr;
  // An unresolvable folder leaves *result null, as set above, and returns E_FAIL.
  const std::optional<std::string> folder = FolderPath(csidl);
  if (!folder) return E_FAIL;
  *result = new ITEMIDLIST { TrimClosingSeparators(*folder) };
  return S_OK;
}

BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE list, LPWSTR path) {
  if (list == nullptr || path == nullptr) return FALSE;
  return CopyPath(list->path, path) ? TRUE : FALSE;
}

void ILFree(PIDLIST_ABSOLUTE list) { delete list; }

void CoTaskMemFree(void* memory) { delete static_cast<ITEMIDLIST*>(memory); }

// An empty path fails the '/' test through its null first unit. Any outcome that does not leave a
// directory is reported as ERROR_ACCESS_DENIED, whatever the real cause.
int SHCreateDirectory(HWND, LPCWSTR path) {
  if (path == nullptr || path[0] != u'/') return static_cast<int>(ERROR_PATH_NOT_FOUND);
  const std::string folder = TrimClosingSeparators(winport::Utf16ToUtf8(path));
  if (IsDirectory(folder)) return static_cast<int>(ERROR_ALREADY_EXISTS);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  return IsDirectory(folder) ? static_cast<int>(ERROR_SUCCESS) : static_cast<int>(ERROR_ACCESS_DENIED);
}

// Any existing entry counts, file or folder; stat follows symbolic links, so a dangling link gives
// FALSE.
BOOL PathFileExistsW(LPCWSTR path) {
  if (path == nullptr) return FALSE;
  struct stat info {};
  return stat(winport::Utf16ToUtf8(path).c_str(), &info) == 0 ? TRUE : FALSE;
}
