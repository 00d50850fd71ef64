#include "kernel/Module.h"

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

}  // namespace

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
  if (module != nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const std::u16string path = ProgramPath();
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
