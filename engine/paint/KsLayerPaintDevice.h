#pragma once
// An off-screen layer: a 32-bit ARGB GDI+ bitmap that the scene draws an item into, then
// composites with the item's opacity, in colour or in grey (drawLayer). Lives on the
// user-interface thread.

#include "paint/KsMemoryPaintDevice.h"

class KsPainter;

class KsLayerPaintDevice : public KsMemoryPaintDevice {
 public:
  // A transparent layer of the size in whole pixels, ready to be drawn on (begun).
  explicit KsLayerPaintDevice(const KsSize& size);
  ~KsLayerPaintDevice() override;

  void resize(const KsSize& size) override;
  void begin() override;
  // Ends drawing: the Graphics goes, the pixels stay for drawLayer.
  void end() override;

  double opacity() const { return m_opacity; }
  void setOpacity(double opacity) { m_opacity = opacity; }
  // False draws the layer in grey.
  bool isColoured() const { return m_coloured; }
  void setColoured(bool coloured) { m_coloured = coloured; }
  // Null when the bitmap could not be made (then the layer draws nothing).
  GpBitmap* bitmap() const { return m_bitmap; }

 private:
  double m_opacity = 1.0;
  bool m_coloured = true;
  GpBitmap* m_bitmap = nullptr;
};

// Draws the finished layer at (0, 0) of the painter's current coordinates, at its full size,
// through a colour matrix: its opacity, and grey (0.3 red + 0.59 green + 0.11 blue) when it is
// not coloured.
void drawLayer(KsPainter& painter, const KsLayerPaintDevice& layer);
