/*
 * Wraps a GDI+ region built from a GDI rounded-rectangle region, and allocates region objects from
 * the engine's memory pool.
 */
#include "paint/KsRegion.h"

#include <algorithm>
#include <new>

#include "core/MemoryPool.h"
#include "gdiplus/GdiPlus.h"

KsRegion::KsRegion(const KsRect& rect, int cornerWidth, int cornerHeight) {
  // In 64 bits: right + 2 must not overflow for the widest rectangles.
  const auto farEdge = [](std::int32_t edge) {
    // Example: a right edge of 0x7FFFFFFF stays 0x7FFFFFFF instead of wrapping negative.
    return static_cast<int>(std::min<long long>(edge + 2LL, 0x7FFFFFFF));
  };
  const HRGN rounded = CreateRoundRectRgn(rect.left, rect.top, farEdge(rect.right), farEdge(rect.bottom), cornerWidth,
                                          cornerHeight);
  GdipCreateRegionHrgn(rounded, &m_region);
  DeleteObject(rounded);
}

KsRegion::~KsRegion() {
  if (m_region != nullptr) GdipDeleteRegion(m_region);
}

KsRegion* KsRegion::clone() const {
  GpRegion* copy = nullptr;
  // A null region clones to a new object whose region is null too.
  if (m_region != nullptr) GdipCloneRegion(m_region, &copy);
  return new KsRegion(copy);
}

void* KsRegion::operator new(std::size_t size) {
  void* memory = ks_allocate(size);
  // A pool failure becomes bad_alloc, so new never returns null.
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

void KsRegion::operator delete(void* p) noexcept { ks_deallocate(p); }
