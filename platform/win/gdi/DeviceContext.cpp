#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/ErrorCodes.h"
#include "base/LastError.h"
#include "gdi/GdiObjectTable.h"

using winport::DeviceContext;
using winport::GdiBitmap;
using winport::GdiObjectTable;
using winport::PixelSurface;

namespace winport {

namespace {

// Consecutive handles differ by 4.
constexpr std::uintptr_t kHandleStep = 4;
// Pixels are 4 bytes each, matching the 32-bit DIB sections that CreateDIBSection accepts.
constexpr int kBytesPerPixel = 4;
// Back buffers larger than this are refused rather than allocated.
constexpr long long kLargestSide = 32768;

}  // namespace

GdiBitmap::GdiBitmap(int width, int height, bool standIn)
    : m_pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * kBytesPerPixel),
      m_width(width),
      m_height(height),
      m_standIn(standIn) {}

PixelSurface GdiBitmap::surface() {
  if (m_standIn) return {};
  // Rows are packed, so the stride is width × 4: a 100-pixel-wide bitmap has a 400-byte stride.
  return PixelSurface {m_pixels.data(), m_width, m_height, m_width * kBytesPerPixel};
}

GdiObjectTable& GdiObjectTable::instance() {
  // Never destroyed: objects may be released by code that runs during static destruction.
  static GdiObjectTable* table = new GdiObjectTable();
  return *table;
}

// The counter only moves forward, so a stale handle to a removed object finds nothing rather than
// a newer object until the counter wraps.
void* GdiObjectTable::insert(std::shared_ptr<GdiObject> object) {
  std::lock_guard<std::mutex> lock(m_lock);
  const std::uintptr_t handle = m_next;
  m_next += kHandleStep;
  m_objects.emplace(handle, std::move(object));
  return reinterpret_cast<void*>(handle);
}

// Returns a shared pointer, so the caller keeps the object alive even if another thread removes
// the handle meanwhile.
std::shared_ptr<GdiObject> GdiObjectTable::find(const void* handle) const {
  std::lock_guard<std::mutex> lock(m_lock);
  const auto found = m_objects.find(reinterpret_cast<std::uintptr_t>(handle));
  return found == m_objects.end() ? nullptr : found->second;
}

std::shared_ptr<GdiObject> GdiObjectTable::remove(const void* handle) {
  std::lock_guard<std::mutex> lock(m_lock);
  const auto found = m_objects.find(reinterpret_cast<std::uintptr_t>(handle));
  if (found == m_objects.end()) return nullptr;
  // The object is moved out before the erase, so if this is its last owner its destructor runs in
  // the caller after the lock is released.
  std::shared_ptr<GdiObject> object = std::move(found->second);
  m_objects.erase(found);
  return object;
}

// A null target is refused; otherwise the DC holds the target and no bitmap, and SelectObject
// refuses it.
HDC CreateTargetDc(std::shared_ptr<DcTarget> target) {
  if (target == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto dc = std::make_shared<DeviceContext>();
  dc->target = std::move(target);
  return static_cast<HDC>(GdiObjectTable::instance().insert(dc));
}

PixelSurface SurfaceOfDc(HDC handle) {
  GdiObjectTable& table = GdiObjectTable::instance();
  const std::shared_ptr<DeviceContext> dc = table.findAs<DeviceContext>(handle);
  if (dc == nullptr) return {};
  // A target DC's surface comes from its target, which is set only at creation, so no link lock is
  // needed.
  if (dc->target != nullptr) return dc->target->surface();
  // SelectObject on another thread can change the bitmap link, so it is read under the link lock.
  std::lock_guard<std::mutex> lock(table.linkLock());
  return dc->bitmap != nullptr ? dc->bitmap->surface() : PixelSurface {};
}

bool HoldSurfaceOfDc(HDC handle, HeldSurface* held) {
  GdiObjectTable& table = GdiObjectTable::instance();
  const std::shared_ptr<DeviceContext> dc = table.findAs<DeviceContext>(handle);
  if (dc == nullptr || held == nullptr) return false;
  // The keeper holds the target or the bitmap, so the pixels outlive a later DeleteDC,
  // SelectObject or DeleteObject while they are being drawn into.
  if (dc->target != nullptr) {
    *held = HeldSurface {dc->target->surface(), dc->target};
    return true;
  }
  std::lock_guard<std::mutex> lock(table.linkLock());
  if (dc->bitmap != nullptr && !dc->bitmap->standIn()) {
    *held = HeldSurface {dc->bitmap->surface(), dc->bitmap};
  } else {
    *held = HeldSurface {};
  }
  return true;
}

bool ShapeOfRegion(HRGN handle, RoundRectShape* shape) {
  const std::shared_ptr<GdiRegion> region = GdiObjectTable::instance().findAs<GdiRegion>(handle);
  if (region == nullptr || shape == nullptr) return false;
  *shape = region->shape;
  return true;
}

std::shared_ptr<DcTarget> TargetOfDc(HDC handle) {
  const std::shared_ptr<DeviceContext> dc = GdiObjectTable::instance().findAs<DeviceContext>(handle);
  return dc == nullptr ? nullptr : dc->target;
}

void NotifyDcChanged(HDC handle, const RECT& rect) {
  // Memory DCs have no target, so nothing is told for them.
  if (const std::shared_ptr<DcTarget> target = TargetOfDc(handle)) target->changed(rect);
}

}  // namespace winport

HDC CreateCompatibleDC(HDC) {
  GdiObjectTable& table = GdiObjectTable::instance();
  auto standIn = std::make_shared<GdiBitmap>(1, 1, true);
  auto dc = std::make_shared<DeviceContext>();
  dc->bitmap = standIn;
  dc->bitmapHandle = table.insert(standIn);
  dc->standInHandle = dc->bitmapHandle;
  const HDC handle = static_cast<HDC>(table.insert(dc));
  standIn->selectedInto = handle;
  return handle;
}

BOOL DeleteDC(HDC handle) {
  GdiObjectTable& table = GdiObjectTable::instance();
  const std::shared_ptr<DeviceContext> dc = table.findAs<DeviceContext>(handle);
  if (dc == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The handle is removed first, so no new lookup finds the DC while its links are undone; dc
  // keeps the object alive until the return.
  table.remove(handle);
  std::lock_guard<std::mutex> lock(table.linkLock());
  // The selected bitmap becomes free to be deleted or selected elsewhere.
  if (dc->bitmap != nullptr) dc->bitmap->selectedInto = nullptr;
  // The stand-in bitmap belongs to its DC alone.
  if (dc->standInHandle != nullptr) table.remove(dc->standInHandle);
  return TRUE;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset) {
  // *bits is cleared before any check, so every failure leaves it null.
  if (bits != nullptr) *bits = nullptr;
  // Only 32-bit DIB_RGB_COLORS bitmaps in process memory, with a positive width and a nonzero
  // height, are made.
  if (info == nullptr || usage != DIB_RGB_COLORS || section != nullptr || offset != 0 ||
      info->bmiHeader.biBitCount != 32 || info->bmiHeader.biWidth <= 0 || info->bmiHeader.biHeight == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const long long width = info->bmiHeader.biWidth;
  // The sign of the height is dropped: -480 and 480 both give 480 rows.
  const long long height = std::abs(static_cast<long long>(info->bmiHeader.biHeight));
  // Each side is capped at 32768, so the largest buffer is 32768 × 32768 × 4 bytes, which is 4
  // GiB.
  if (width > winport::kLargestSide || height > winport::kLargestSide) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto bitmap = std::make_shared<GdiBitmap>(static_cast<int>(width), static_cast<int>(height), false);
  if (bits != nullptr) *bits = bitmap->surface().bits;
  return static_cast<HBITMAP>(GdiObjectTable::instance().insert(bitmap));
}

HGDIOBJ SelectObject(HDC handle, HGDIOBJ object) {
  GdiObjectTable& table = GdiObjectTable::instance();
  const std::shared_ptr<DeviceContext> dc = table.findAs<DeviceContext>(handle);
  const std::shared_ptr<GdiBitmap> bitmap = table.findAs<GdiBitmap>(object);
  // A target DC has no bitmap to swap, so it is refused along with unknown handles and
  // non-bitmaps.
  if (dc == nullptr || dc->target != nullptr || bitmap == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(table.linkLock());
  // A bitmap can be in at most one DC; selecting it again into the same DC is allowed and returns
  // it as the previous object.
  if (bitmap->selectedInto != nullptr && bitmap->selectedInto != handle) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const HGDIOBJ previous = dc->bitmapHandle;
  // The old bitmap is unlinked before the new one is linked, so selecting the same bitmap again
  // ends with it still linked.
  if (dc->bitmap != nullptr) dc->bitmap->selectedInto = nullptr;
  dc->bitmap = bitmap;
  dc->bitmapHandle = object;
  bitmap->selectedInto = handle;
  return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
  GdiObjectTable& table = GdiObjectTable::instance();
  const std::shared_ptr<winport::GdiObject> found = table.find(object);
  // DCs are deleted only through DeleteDC.
  if (found == nullptr || std::dynamic_pointer_cast<DeviceContext>(found) != nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (const auto bitmap = std::dynamic_pointer_cast<GdiBitmap>(found)) {
    std::lock_guard<std::mutex> lock(table.linkLock());
    // A selected bitmap is still drawn on; the stand-ins go with their DC.
    if (bitmap->selectedInto != nullptr || bitmap->standIn()) {
      SetLastError(ERROR_BUSY);
      return FALSE;
    }
  }
  table.remove(object);
  return TRUE;
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight) {
  winport::RoundRectShape shape;
  // Corners given in any order are normalized: (10, 20, 0, 5) becomes left 0, top 5, right 10,
  // bottom 20.
  shape.left = std::min(left, right);
  shape.right = std::max(left, right);
  shape.top = std::min(top, bottom);
  shape.bottom = std::max(top, bottom);
  // In 64 bits: the extent of the widest rectangle and the size of INT_MIN do not fit in an int.
  constexpr long long kLargest = 0x7FFFFFFF;
  // Ellipse sizes lose their sign and are capped at the rectangle's extent: a 50-wide rectangle
  // with ellipseWidth -80 gets 50.
  shape.ellipseWidth = static_cast<int>(std::min({std::llabs(ellipseWidth), 0LL + shape.right - shape.left, kLargest}));
  shape.ellipseHeight = static_cast<int>(std::min({std::llabs(ellipseHeight), 0LL + shape.bottom - shape.top, kLargest}));
  return static_cast<HRGN>(GdiObjectTable::instance().insert(std::make_shared<winport::GdiRegion>(shape)));
}

BOOL BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop) {
  // Only SRCCOPY is supported, and negative sizes are refused rather than flipped.
  if (rop != SRCCOPY || width < 0 || height < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const PixelSurface to = winport::SurfaceOfDc(target);
  const PixelSurface from = winport::SurfaceOfDc(source);
  if (to.empty() || from.empty()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Clip the copy to both surfaces, moving source and target together.
  long long left = std::max({0LL, static_cast<long long>(x), static_cast<long long>(x) - sourceX});
  long long top = std::max({0LL, static_cast<long long>(y), static_cast<long long>(y) - sourceY});
  long long right = std::min({static_cast<long long>(x) + width, static_cast<long long>(to.width),
                              static_cast<long long>(x) - sourceX + from.width});
  long long bottom = std::min({static_cast<long long>(y) + height, static_cast<long long>(to.height),
                               static_cast<long long>(y) - sourceY + from.height});
  // An empty result after clipping still counts as success, and no change is reported.
  if (right <= left || bottom <= top) return TRUE;
  const std::size_t rowBytes = static_cast<std::size_t>(right - left) * 4;
  for (long long row = top; row < bottom; ++row) {
    std::uint8_t* out = to.bits + row * to.stride + left * 4;
    const std::uint8_t* in = from.bits + (row - y + sourceY) * from.stride + (left - x + sourceX) * 4;
    // memmove copes with overlap within a row when both DCs share one surface.
    std::memmove(out, in, rowBytes);
  }
  // Only the clipped rectangle is reported, and only target DCs act on it.
  winport::NotifyDcChanged(target, RECT {static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right),
                                         static_cast<LONG>(bottom)});
  return TRUE;
}
