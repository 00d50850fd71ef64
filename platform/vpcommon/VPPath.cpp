/*
 * Finds the running executable by reading the /proc/self/exe link and hands its UTF-16 form to the
 * caller's wide-string sink.
 */
#include "vpcommon/VPPath.h"

#include <filesystem>
#include <system_error>

#include "kernel/TextConversion.h"

namespace vp {

bool VPPath::getAppPath(IVPStringArgW* path) {
  if (path == nullptr) return false;
  std::error_code error;
  // The error_code overload keeps read_symlink from throwing, and any failure returns before the
  // sink is touched.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || program.empty()) return false;
  const std::u16string text = winport::Utf8ToUtf16(program.string());
  path->assign(text.c_str(), static_cast<int>(text.size()));
  return true;
}

}  // namespace vp
