#pragma once
// What GDI+'s handles stand for here. Internal to the GDI+ layer.

#include <memory>
#include <vector>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include "gdiplus/GdiPlus.h"

namespace winport::gdiplus {

// True between the first GdiplusStartup and the last GdiplusShutdown.
bool IsStarted();

// The frames of an image, each premultiplied. Shared by the bitmap and by the Graphics that draws
// into it, so that disposing a bitmap under a live Graphics is harmless.
struct Frames {
  std::vector<QImage> images;
  std::vector<LONG> delays;  // GIFs: one per frame, hundredths of a second as stored
  bool animated = false;      // a GIF: time dimension, delays property
  int active = 0;
};

class Bitmap final : public GpBitmap {
 public:
  explicit Bitmap(std::shared_ptr<Frames> frames) : frames(std::move(frames)) {}
  QImage& image() { return frames->images[static_cast<std::size_t>(frames->active)]; }

  std::shared_ptr<Frames> frames;
};

inline Bitmap* AsBitmap(GpImage* image) { return static_cast<Bitmap*>(image); }
inline const Bitmap* AsBitmap(const GpImage* image) { return static_cast<const Bitmap*>(image); }

class SolidFill final : public GpSolidFill {
 public:
  explicit SolidFill(QColor color) : color(color) {}
  QColor color;
};

inline const SolidFill* AsSolidFill(const GpBrush* brush) { return static_cast<const SolidFill*>(brush); }

// GDI+'s ARGB is Qt's QRgb: 0xAARRGGBB.
inline QColor ColorOf(Gdiplus::ARGB argb) { return QColor::fromRgba(argb); }

}  // namespace winport::gdiplus

class GpPen {
 public:
  QPen pen;
};

class GpMatrix {
 public:
  QTransform transform;
};

// World coordinates of the Graphics it is set on.
class GpRegion {
 public:
  QPainterPath path;
};

class GpImageAttributes {
 public:
  struct Adjustment {
    bool enabled = false;
    Gdiplus::ColorMatrix matrix {};
  };
  Adjustment bitmap;       // ColorAdjustTypeBitmap
  Adjustment fallback;     // ColorAdjustTypeDefault: for bitmaps without their own
};

class GpFontFamily {
 public:
  QString name;  // the installed family that serves the asked name
};

class GpFont {
 public:
  QFont font;
  float pixelSize = 0;  // the em size in pixels
};

class GpStringFormat {
 public:
  INT flags = 0;
  bool shared = false;  // the generic default: never deleted
};

// One drawing surface with its painter. Settings that Qt keeps in the painter (transform, clip,
// composition mode, render hints) are saved with it; the rest ride along in `settings`.
class GpGraphics {
 public:
  struct Settings {
    Gdiplus::CompositingMode compositingMode = Gdiplus::CompositingModeSourceOver;
    Gdiplus::CompositingQuality compositingQuality = Gdiplus::CompositingQualityDefault;
    Gdiplus::InterpolationMode interpolation = Gdiplus::InterpolationModeDefault;
    Gdiplus::TextRenderingHint textHint = Gdiplus::TextRenderingHintSystemDefault;
  };
  struct SavedState {
    Gdiplus::GraphicsState token;
    Settings settings;
  };

  // Draws into `image` (kept alive by `keeper`); `dc` is told of changes when it has a target.
  GpGraphics(QImage* image, std::shared_ptr<void> keeper, HDC dc);
  ~GpGraphics();
  GpGraphics(const GpGraphics&) = delete;
  GpGraphics& operator=(const GpGraphics&) = delete;

  bool isActive() const { return m_painter.isActive(); }
  QPainter& painter() { return m_painter; }
  QImage& image() { return *m_image; }
  Settings& settings() { return m_settings; }
  std::vector<SavedState>& savedStates() { return m_saved; }
  Gdiplus::GraphicsState nextStateToken() { return ++m_lastToken; }
  // Records that the device rectangle around `area` (in world coordinates) changed.
  void touched(const QRectF& area);
  void touchedAll();

 private:
  QImage* m_image;
  std::shared_ptr<void> m_keeper;
  HDC m_dc;
  QPainter m_painter;
  Settings m_settings;
  std::vector<SavedState> m_saved;
  Gdiplus::GraphicsState m_lastToken = 0;
  QRect m_changed;
};
