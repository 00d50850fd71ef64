/*
 * Keeps one process-wide list of skin folders behind a mutex. add accepts only existing
 * directories, stored lexically normalised. list returns a copy, so callers iterate without
 * holding the lock.
 */
#include "vpuifrm/SkinFolders.h"

#include <algorithm>
#include <mutex>
#include <system_error>

namespace vp {
namespace dui {

namespace {

std::mutex g_lock;

std::vector<std::filesystem::path>& Folders() {
  static auto* folders = new std::vector<std::filesystem::path>();  // never destroyed: managers may outlive statics
  return *folders;
}

}  // namespace

bool SkinFolders::add(const std::filesystem::path& folder) {
  std::error_code error;
  // The error_code overload does not throw; any error counts as not a folder.
  if (folder.empty() || !std::filesystem::is_directory(folder, error)) return false;
  const std::filesystem::path normal = folder.lexically_normal();
  std::lock_guard<std::mutex> hold(g_lock);
  // Paths are compared after normalisation, so a folder given again keeps its first place.
  if (std::find(Folders().begin(), Folders().end(), normal) == Folders().end()) Folders().push_back(normal);
  return true;
}

std::vector<std::filesystem::path> SkinFolders::list() {
  std::lock_guard<std::mutex> hold(g_lock);
  return Folders();
}

}  // namespace dui
}  // namespace vp
