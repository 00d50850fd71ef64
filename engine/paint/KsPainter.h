#pragma once
// The engine's painter: made on the stack for one paint pass over a device, it forwards every
// drawing call to the device's GDI+ Graphics (geometry as single-precision floats). A device
// without a Graphics makes every call a no-op.

#include "core/KsObject.h"
#include "core/KsString.h"
#include "paint/KsColor.h"
#include "paint/KsTextStyle.h"
#include "scene/KsGeometry.h"

class KsMemoryPaintDevice;
class KsPixmap;
class KsRegion;
class KsTransform;

class KsPainter : public KsObject {
 public:
  // Clip operations: intersect with the current clip, unite with it; any other value replaces it.
  enum ClipOperation { IntersectClip = 2, UniteClip = 3 };

  explicit KsPainter(KsMemoryPaintDevice* device);

  void fillRect(const KsRectF& rect, const KsColor& color);
  // A one-pixel outline.
  void drawRect(const KsRectF& rect, const KsColor& color);
  void drawLine(const KsPoint& from, const KsPoint& to, const KsColor& color);
  // The whole pixmap stretched into the rectangle.
  void drawPixmap(int x, int y, int width, int height, const KsPixmap& pixmap);
  // The source part (inclusive rectangle) stretched into the target (inclusive rectangle).
  void drawPixmap(const KsRect& target, const KsPixmap& pixmap, const KsRect& source);
  // The corners 1:1 and the edges tiled (a last partial tile cut from the left or top of the
  // source edge, never stretched); the centre is left to the caller.
  void drawNineGrid(const KsRect& target, const KsPixmap& pixmap, const KsMargins& margins);
  // Opaque colours are drawn with alpha 254.
  void drawText(const KsRectF& layout, const KsString& text, const KsTextStyle& style);

  void save();
  // Back to the last saved state; nothing without one.
  void restore();
  // The affine part; the projective terms are not passed on.
  void setTransform(const KsTransform& transform);
  void setClipRect(const KsRect& rect, int operation);
  void setClipRegion(const KsRegion& region, int operation);

  KsMemoryPaintDevice* device() const { return m_device; }

 private:
  KsMemoryPaintDevice* m_device;  // not owned
};
