/*
 * Exposes skin managers and skin folders through C calls. UTF-16 paths become filesystem paths,
 * and results become handles or 1/0.
 */
#include "vpuifrm/VPDUIManager.h"

#include <filesystem>
#include <optional>

#include "kernel/TextConversion.h"
#include "vpuifrm/SkinFolders.h"
#include "vpuifrm/SkinManager.h"

namespace {

std::filesystem::path PathOf(const char16_t* folder) { return std::filesystem::path(winport::Utf16ToUtf8(folder)); }

}  // namespace

unsigned vpdui_mgr_create(const char16_t* skinFolder) {
  std::optional<std::filesystem::path> folder;
  if (skinFolder != nullptr) folder = PathOf(skinFolder);
  unsigned handle = 0;
  // The returned pointer is dropped because the registry keeps the manager alive under its handle.
  vp::dui::SkinManager::create(folder, &handle);
  return handle;
}

int vpdui_mgr_destroy(unsigned manager) { return vp::dui::SkinManager::destroy(manager) ? 1 : 0; }

int vpdui_add_skin_folder(const char16_t* folder) {
  return folder != nullptr && vp::dui::SkinFolders::add(PathOf(folder)) ? 1 : 0;
}
