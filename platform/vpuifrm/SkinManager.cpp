/*
 * Keeps a registry of skin managers under increasing handles and, for each manager, reads layouts,
 * images and fonts on first request and caches them. Lookups search the manager's own folder
 * first, then the registered folders. Image geometry comes from each folder's images/images.xml,
 * which is read once per folder. Each manager starts GDI+ when it is created and shuts it down in
 * its destructor, which runs when its last shared_ptr goes, whether the registry or another holder
 * had it. g_lock guards the registry map and the handle counter; the per-manager caches have no
 * lock.
 */
#include "vpuifrm/SkinManager.h"

#include <mutex>
#include <system_error>

#include <pugixml.hpp>

#include "kernel/TextConversion.h"
#include "vpbase/Logging.h"
#include "vpuifrm/SkinFolders.h"
#include "vpuifrm/ViewStyle.h"

namespace vp {
namespace dui {

namespace {

// Windows' interface font; the GDI+ layer serves it with WenQuanYi Micro Hei.
constexpr char16_t kFontFamily[] = u"Microsoft YaHei";
constexpr char16_t kFallbackFamily[] = u"DejaVu Sans";

// Guards the registry map and g_last; create, find and destroy each take it.
std::mutex g_lock;
// The last handle given out. Handles start at 1, so 0 can stand for failure.
unsigned g_last = 0;

std::map<unsigned, std::shared_ptr<SkinManager>>& Managers() {
  static auto* managers = new std::map<unsigned, std::shared_ptr<SkinManager>>();  // never destroyed
  return *managers;
}

std::filesystem::path PathOf(const std::u16string& text) { return std::filesystem::path(winport::Utf16ToUtf8(text)); }

// images.xml: <images><image name="..." strip="n" grid="left,top,right,bottom"/></images>
std::map<std::u16string, ImageGeometry> ReadImageGeometrys(const std::filesystem::path& file) {
  std::map<std::u16string, ImageGeometry> geometries;
  std::error_code error;
  // A folder without images.xml gives an empty table and logs nothing; only a file that exists but
  // cannot be read is logged.
  if (!std::filesystem::exists(file, error)) return geometries;
  pugi::xml_document document;
  if (!document.load_file(file.string().c_str())) {
    LOG(ERROR) << "image table " << file.string() << " not read";
    return geometries;
  }
  for (const pugi::xml_node& image : document.document_element().children("image")) {
    const std::string name = image.attribute("name").value();
    ImageGeometry geometry;
    if (const pugi::xml_attribute strip = image.attribute("strip")) {
      // Strip counts outside 0..kLargestImageSide are rejected. A count of 0 is raised to 1, so
      // strip="0" and strip="1" both give one frame.
      const std::optional<long> frames = ParseNumberWithin(winport::Utf8ToUtf16(strip.value()), 0, kLargestImageSide);
      if (frames) {
        geometry.frames = static_cast<int>(std::max(1L, *frames));
      } else {
        LOG(ERROR) << "image table " << file.string() << ": \"" << name << "\" has a strip that is malformed or beyond "
                   << kLargestImageSide << "; taken as one image";
      }
    }
    if (const pugi::xml_attribute grid = image.attribute("grid")) {
      // The grid text is parsed by the same code as a layout's fixPos attribute. Its four numbers
      // land in the probe's x, y, width and height, and are copied as the left, top, right and
      // bottom margins.
      ViewStyle probe;
      if (ApplyStyleAttribute(probe, "fixPos", winport::Utf8ToUtf16(grid.value())) == AttributeResult::Applied) {
        geometry.grid = RECT {probe.x.value, probe.y.value, probe.width.value, probe.height.value};
      } else {
        LOG(ERROR) << "image table " << file.string() << ": \"" << name << "\" has a grid that is malformed or beyond "
                   << kLargestExtent << "; drawn stretched";
      }
    }
    // A later entry with the same name replaces an earlier one. An entry without a name is filed
    // under the empty name.
    geometries[winport::Utf8ToUtf16(name)] = geometry;
  }
  return geometries;
}

}  // namespace

std::shared_ptr<SkinManager> SkinManager::create(const std::optional<std::filesystem::path>& folder, unsigned* handle) {
  *handle = 0;
  std::error_code error;
  // Passing no folder is allowed; the manager then searches the registered folders only.
  if (folder && !std::filesystem::is_directory(*folder, error)) {
    LOG(ERROR) << "skin folder " << folder->string() << " is not a folder";
    return nullptr;
  }
  ULONG_PTR token = 0;
  const Gdiplus::GdiplusStartupInput input {1, nullptr, FALSE, FALSE};
  // GDI+ is started once per manager, and the token is kept so the destructor shuts down this same
  // start.
  if (GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) {
    LOG(ERROR) << "skinned windows need GDI+, which does not start on this thread";
    return nullptr;
  }
  std::shared_ptr<SkinManager> manager(new SkinManager(folder, token));
  // The manager is built before the lock is taken; only the handle counter and the map need the
  // lock.
  std::lock_guard<std::mutex> hold(g_lock);
  *handle = ++g_last;
  Managers().emplace(*handle, manager);
  return manager;
}

std::shared_ptr<SkinManager> SkinManager::find(unsigned handle) {
  std::lock_guard<std::mutex> hold(g_lock);
  const auto found = Managers().find(handle);
  return found != Managers().end() ? found->second : nullptr;
}

bool SkinManager::destroy(unsigned handle) {
  std::shared_ptr<SkinManager> destroyed;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    const auto found = Managers().find(handle);
    if (found == Managers().end()) return false;
    // The manager is moved out of the map so that, if this is its last holder, its destructor and
    // GDI+ shutdown run at return, after the lock is released.
    destroyed = std::move(found->second);
    Managers().erase(found);
  }
  return true;
}

SkinManager::SkinManager(std::optional<std::filesystem::path> folder, ULONG_PTR gdiplusToken)
    : m_folder(std::move(folder)), m_gdiplusToken(gdiplusToken) {}

SkinManager::~SkinManager() {
  // Fonts are deleted before their family. Images are cleared before GdiplusShutdown because they
  // hold GDI+ bitmaps.
  for (auto& font : m_fonts) GdipDeleteFont(font.second);
  if (m_family != nullptr) GdipDeleteFontFamily(m_family);
  m_images.clear();
  GdiplusShutdown(m_gdiplusToken);
}

std::vector<std::filesystem::path> SkinManager::folders() const {
  std::vector<std::filesystem::path> all;
  if (m_folder) all.push_back(*m_folder);
  // The registered folders are read on every call, so a folder registered after this manager was
  // made is searched too.
  for (const std::filesystem::path& registered : SkinFolders::list()) all.push_back(registered);
  return all;
}

std::shared_ptr<const LayoutDocument> SkinManager::layout(const std::u16string& id) {
  // Only successful reads are cached, so a missing or malformed layout is searched for and logged
  // again on every call.
  const auto cached = m_layouts.find(id);
  if (cached != m_layouts.end()) return cached->second;
  // Ids that are empty or contain a slash or ".." are refused, so the built path stays inside a
  // folder's layouts directory.
  if (id.empty() || id.find(u'/') != std::u16string::npos || id.find(u"..") != std::u16string::npos) {
    LOG(ERROR) << "no layout may be named \"" << winport::Utf16ToUtf8(id) << "\"";
    return nullptr;
  }
  const std::filesystem::path file = PathOf(id + u".xml");
  std::error_code error;
  for (const std::filesystem::path& folder : folders()) {
    const std::filesystem::path candidate = folder / "layouts" / file;
    if (!std::filesystem::exists(candidate, error)) continue;
    // The first folder holding the file decides. If its copy is malformed, null is returned
    // without trying later folders.
    std::shared_ptr<const LayoutDocument> read = ReadLayout(candidate);
    if (read != nullptr) m_layouts.emplace(id, read);
    return read;
  }
  LOG(ERROR) << "layout \"" << winport::Utf16ToUtf8(id) << "\" is in no skin folder";
  return nullptr;
}

ImageGeometry SkinManager::geometryOf(const std::filesystem::path& folder, const std::u16string& name) {
  auto geometries = m_geometries.find(folder);
  // Each folder's table is read once and cached even when empty, so a missing images.xml is not
  // probed again.
  if (geometries == m_geometries.end()) geometries = m_geometries.emplace(folder, ReadImageGeometrys(folder / "images" / "images.xml")).first;
  const auto geometry = geometries->second.find(name);
  // An image the table does not list gets the defaults: one frame and no grid.
  return geometry != geometries->second.end() ? geometry->second : ImageGeometry();
}

const SkinImage* SkinManager::image(const std::u16string& name) {
  const auto cached = m_images.find(name);
  if (cached != m_images.end()) return cached->second.get();
  std::unique_ptr<SkinImage> decoded;
  // A name that is empty or contains a slash or ".." is searched in no folder, so it ends as a
  // cached null.
  const bool safeName = !name.empty() && name.find(u'/') == std::u16string::npos && name.find(u"..") == std::u16string::npos;
  std::error_code error;
  for (const std::filesystem::path& folder : safeName ? folders() : std::vector<std::filesystem::path>()) {
    const std::filesystem::path file = folder / "images" / PathOf(name + u".png");
    if (!std::filesystem::exists(file, error)) continue;
    decoded = SkinImage::Load(file, geometryOf(folder, name));
    if (decoded == nullptr) LOG(ERROR) << "image " << file.string() << " not decoded";
    // The first folder holding the file decides; a decode failure there does not fall through to
    // later folders.
    break;
  }
  if (decoded == nullptr && !name.empty()) LOG(ERROR) << "image \"" << winport::Utf16ToUtf8(name) << "\" not found";
  // The result is cached even when null, so a missing image is logged once and later calls get
  // null from the cache.
  return m_images.emplace(name, std::move(decoded)).first->second.get();
}

GpFont* SkinManager::font(int pixels, bool bold) {
  const auto cached = m_fonts.find({pixels, bold});
  if (cached != m_fonts.end()) return cached->second;
  // The family is made once, from the first of the two names GDI+ accepts. If neither is accepted,
  // nothing is cached and the next call tries again.
  if (m_family == nullptr && GdipCreateFontFamilyFromName(kFontFamily, nullptr, &m_family) != Gdiplus::Ok &&
      GdipCreateFontFamilyFromName(kFallbackFamily, nullptr, &m_family) != Gdiplus::Ok) {
    return nullptr;
  }
  GpFont* font = nullptr;
  GdipCreateFont(m_family, static_cast<Gdiplus::REAL>(pixels), bold ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular,
                 Gdiplus::UnitPixel, &font);
  // Fonts are cached per (pixel size, bold) pair and deleted in the destructor.
  m_fonts.emplace(std::make_pair(pixels, bold), font);
  return font;
}

}  // namespace dui
}  // namespace vp
