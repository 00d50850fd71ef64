#pragma once
// The paint quality every GDI+ Graphics of the engine gets before it is used: text anti-aliased
// with grid fitting (3), low-quality interpolation (1), high-speed compositing (1). Made on first
// use and never changed.

#include "core/KsSingleton.h"

class GpGraphics;

class KsPaintSettings {
 public:
  // Null only once the process has destroyed it at exit.
  static const KsPaintSettings* instance() { return KsSingleton<KsPaintSettings>::instance(); }

  int textRenderingHint() const { return m_textRenderingHint; }
  int interpolationMode() const { return m_interpolationMode; }
  int compositingQuality() const { return m_compositingQuality; }

  // Sets the three on the Graphics.
  void apply(GpGraphics* graphics) const;
  // The same through the instance; the built-in values once it is gone.
  static void applyTo(GpGraphics* graphics);

 private:
  int m_textRenderingHint = 3;
  int m_interpolationMode = 1;
  int m_compositingQuality = 1;
};
