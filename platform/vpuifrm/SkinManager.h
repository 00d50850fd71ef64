#pragma once
// One manager of skinned windows: where its layouts and images come from, and what it has read of
// them (each layout parsed and each image decoded once). Managers are named by registry ids; a
// window holds its manager for as long as it lives, so destroying the handle leaves windows whole.
// GDI+ runs from the manager's creation until the last holder lets it go. GUI thread only.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "gdiplus/GdiPlus.h"
#include "vpuifrm/LayoutDocument.h"
#include "vpuifrm/SkinImage.h"

namespace vp {
namespace dui {

class SkinManager {
 public:
  // Null when GDI+ cannot start on this thread or the folder given is not a folder.
  static std::shared_ptr<SkinManager> create(const std::optional<std::filesystem::path>& folder, unsigned* handle);
  static std::shared_ptr<SkinManager> find(unsigned handle);
  static bool destroy(unsigned handle);

  ~SkinManager();
  SkinManager(const SkinManager&) = delete;
  SkinManager& operator=(const SkinManager&) = delete;

  // The layout, read once; null (logged) when no folder has it or it is malformed.
  std::shared_ptr<const LayoutDocument> layout(const std::u16string& id);
  // The image, decoded once; null (logged once) when no folder has it.
  const SkinImage* image(const std::u16string& name);
  // The interface font at a pixel size.
  GpFont* font(int pixels, bool bold);

 private:
  SkinManager(std::optional<std::filesystem::path> folder, ULONG_PTR gdiplusToken);
  std::vector<std::filesystem::path> folders() const;
  ImageGeometry geometryOf(const std::filesystem::path& folder, const std::u16string& name);

  const std::optional<std::filesystem::path> m_folder;
  const ULONG_PTR m_gdiplusToken;
  std::map<std::u16string, std::shared_ptr<const LayoutDocument>> m_layouts;
  std::map<std::u16string, std::unique_ptr<SkinImage>> m_images;  // null: found nowhere
  std::map<std::filesystem::path, std::map<std::u16string, ImageGeometry>> m_geometries;
  GpFontFamily* m_family = nullptr;
  std::map<std::pair<int, bool>, GpFont*> m_fonts;
};

}  // namespace dui
}  // namespace vp
