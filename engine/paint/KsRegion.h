#pragma once
// A clip shape held as a GDI+ region: items keep a clone as their clip shape, and the frame window
// and the message box build rounded ones. Lives on the memory pool.

#include <cstddef>

#include "scene/KsGeometry.h"

class GpRegion;

class KsRegion {
 public:
  // The rounded rectangle from (left, top) to (right + 2, bottom + 2) with corners of the given
  // ellipse size: the far edges reach two pixels past the inclusive rectangle, as the engine has
  // always drawn them.
  KsRegion(const KsRect& rect, int cornerWidth, int cornerHeight);
  KsRegion(const KsRegion&) = delete;
  KsRegion& operator=(const KsRegion&) = delete;
  virtual ~KsRegion();

  // A new region with a copy of the shape; the caller owns it.
  KsRegion* clone() const;
  // Null when GDI+ could not make the region.
  GpRegion* gpRegion() const { return m_region; }

  static void* operator new(std::size_t size);
  static void operator delete(void* p) noexcept;

 private:
  explicit KsRegion(GpRegion* region) : m_region(region) {}

  GpRegion* m_region = nullptr;
};
