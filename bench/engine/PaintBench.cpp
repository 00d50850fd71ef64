// One 320x200 frame like the uninstaller's progress window (background, nine-grid frame, three
// texts, a progress bar, an image at 50%) painted through KsPainter, beside the same drawing done
// straight on QPainter; and a 20-frame GIF decoded through the engine's image layer with every
// frame selected, beside a QImageReader loop over the same bytes. Both in the same run; the ratios
// are printed at the end (goals: frame <= 1.3, GIF <= 1.5).
//
//   engine_paint_bench [Google Benchmark flags]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include "GifWriter.h"
#include "RatioReporter.h"
#include "paint/KsGdiplus.h"
#include "paint/KsImage.h"
#include "paint/KsLayerPaintDevice.h"
#include "paint/KsMemoryPaintDevice.h"
#include "paint/KsPainter.h"
#include "paint/KsPixmap.h"
#include "paint/KsTransform.h"

namespace {

// Both frame painters draw on a target of this size, and main builds a GIF of kGifFrames frames,
// each kGifSide pixels square.
constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr int kGifFrames = 20;
constexpr int kGifSide = 96;
// These limits go to printRatio, which divides the engine-side time by the Qt-side time for the
// frame pair and for the GIF pair.
constexpr double kFrameGoal = 1.3;
constexpr double kGifGoal = 1.5;

// Both painters draw these same three texts; the Qt side passes Qt::TextWordWrap with each of
// them.
const char16_t kTitle[] = u"卸载Veyo";
const char16_t kStatus[] = u"正在删除文件，请稍候……";
const char16_t kPercent[] = u"60%";

// An image with some structure and alpha, like the theme's.
QImage ThemeImage(int width, int height, QRgb colour) {
  // Each pixel takes the given colour; alpha depends on the distance to the nearest border, so
  // edge 0 gives 80, 1 gives 130, 2 gives 180, and everything from 3 inward is opaque.
  QImage image(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int edge = std::min({x, y, width - 1 - x, height - 1 - y});
      image.setPixel(x, y, qRgba(qRed(colour), qGreen(colour), qBlue(colour), edge < 3 ? 80 + 50 * edge : 255));
    }
  }
  return image;
}

// The engine pixmaps are built from PNG bytes, so each image is encoded into memory here before
// EngineFrame loads it.
KsByteArray Png(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return KsByteArray(bytes.constData(), bytes.size());
}

// main builds this once and both frame benchmarks read it, so the two sides start from the same
// pixels.
struct Pieces {
  QImage frame = ThemeImage(60, 60, qRgb(40, 40, 40));  // like shadow.png, margins 12
  QImage bar = ThemeImage(15, 22, qRgb(200, 200, 200));  // like button_normal.png, margins 3
  QImage chunk = ThemeImage(15, 22, qRgb(40, 160, 40));
  QImage icon = ThemeImage(40, 40, qRgb(30, 90, 200));   // like head.png
};

// The nine-grid pieces of KsPainter::drawNineGrid plus the stretched centre, as rectangle pairs.
std::vector<std::pair<QRect, QRect>> NineGrid(const QRect& target, QSize size, int margin) {
  // centre and middle are the source's inner width and height, and the edge strips are tiled in
  // steps of those sizes; the final partial tile is cut down by min.
  std::vector<std::pair<QRect, QRect>> pieces;
  const int centre = size.width() - 2 * margin;
  const int middle = size.height() - 2 * margin;
  const int x0 = target.left();
  const int y0 = target.top();
  // QRect's right() and bottom() are inclusive, which is why the far corners and edges are placed
  // at x1 - margin + 1 and y1 - margin + 1.
  const int x1 = target.right();
  const int y1 = target.bottom();
  pieces.push_back({QRect(0, 0, margin, margin), QRect(x0, y0, margin, margin)});
  pieces.push_back({QRect(margin + centre, 0, margin, margin), QRect(x1 - margin + 1, y0, margin, margin)});
  pieces.push_back({QRect(0, margin + middle, margin, margin), QRect(x0, y1 - margin + 1, margin, margin)});
  pieces.push_back(
      {QRect(margin + centre, margin + middle, margin, margin), QRect(x1 - margin + 1, y1 - margin + 1, margin, margin)});
  const int spanX = target.width() - 2 * margin;
  // For the 60x60 frame with margin 12 on a 320-wide target, centre is 36 and spanX is 296, giving
  // tiles at 0, 36, …, 288, nine in all, the last one 8 wide.
  for (int at = 0; at < spanX; at += centre) {
    const int width = std::min(centre, spanX - at);
    pieces.push_back({QRect(margin, 0, width, margin), QRect(x0 + margin + at, y0, width, margin)});
    pieces.push_back({QRect(margin, margin + middle, width, margin), QRect(x0 + margin + at, y1 - margin + 1, width, margin)});
  }
  const int spanY = target.height() - 2 * margin;
  for (int at = 0; at < spanY; at += middle) {
    const int height = std::min(middle, spanY - at);
    pieces.push_back({QRect(0, margin, margin, height), QRect(x0, y0 + margin + at, margin, height)});
    pieces.push_back({QRect(margin + centre, margin, margin, height), QRect(x1 - margin + 1, y0 + margin + at, margin, height)});
  }
  // After the corners and tiled edges, the source's inner rectangle is stretched over the whole
  // inner part of the target.
  pieces.push_back({QRect(margin, margin, centre, middle), target.adjusted(margin, margin, -margin, -margin)});
  return pieces;
}

class EngineFrame {
 public:
  explicit EngineFrame(const Pieces& pieces)
      : m_frame(Png(pieces.frame), u"bench:frame"),
        m_bar(Png(pieces.bar), u"bench:bar"),
        m_chunk(Png(pieces.chunk), u"bench:chunk"),
        m_icon(Png(pieces.icon), u"bench:icon") {
    // The device is sized once here, so paint only redraws into it.
    m_device.resize(KsSize(kWidth, kHeight));
    m_text.setPixelSize(12);
  }

  void paint() {
    m_device.begin();
    // The device is erased before anything is drawn, matching the transparent fill that starts the
    // Qt side.
    m_device.erase(KsRect(), true);
    KsPainter painter(&m_device);
    painter.fillRect(KsRectF(0, 0, kWidth, kHeight), KsColor(245, 245, 245));
    nineGrid(painter, KsRect(0, 0, kWidth, kHeight), m_frame, 12);
    painter.drawText(KsRectF(16, 12, 200, 20), kTitle, m_text);
    painter.drawText(KsRectF(80, 70, 220, 20), kStatus, m_text);
    painter.drawText(KsRectF(270, 120, 40, 20), kPercent, m_text);
    nineGrid(painter, KsRect(20, 120, 240, 22), m_bar, 3);
    nineGrid(painter, KsRect(20, 120, 144, 22), m_chunk, 3);
    // The icon goes into its own 40x40 layer first; that layer is ended and then drawn at half
    // opacity under a translation to (20, 60), the same spot where the Qt side draws the image
    // with setOpacity(0.5).
    KsLayerPaintDevice layer(KsSize(40, 40));
    KsPainter(&layer).drawPixmap(0, 0, 40, 40, m_icon);
    layer.end();
    layer.setOpacity(0.5);
    // save and restore keep the translation from reaching anything drawn later through this
    // painter.
    painter.save();
    painter.setTransform(KsTransform::fromTranslate(20, 60));
    drawLayer(painter, layer);
    painter.restore();
    m_device.end();
  }

 private:
  // As the margins pixmap item draws: the grid, then the centre stretched.
  static void nineGrid(KsPainter& painter, const KsRect& target, const KsPixmap& pixmap, int margin) {
    // The grid is drawn first and the centre stretched afterwards; for the 15x22 bar with margin
    // 3, the source edges come out as 3, 3, 11 and 18.
    painter.drawNineGrid(target, pixmap, KsMargins(margin, margin, margin, margin));
    const KsRect centre = KsRect::fromEdges(target.left + margin, target.top + margin, target.right - margin,
                                            target.bottom - margin);
    const KsRect source = KsRect::fromEdges(margin, margin, pixmap.width() - margin - 1, pixmap.height() - margin - 1);
    painter.drawPixmap(centre, pixmap, source);
  }

  KsMemoryPaintDevice m_device;
  KsPixmap m_frame;
  KsPixmap m_bar;
  KsPixmap m_chunk;
  KsPixmap m_icon;
  KsTextStyle m_text;
};

class QtFrame {
 public:
  // The images are converted to premultiplied ARGB in the constructor, which runs outside the
  // timed loop.
  explicit QtFrame(const Pieces& pieces) : m_target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied) {
    m_frame = pieces.frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    m_bar = pieces.bar.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    m_chunk = pieces.chunk.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    m_icon = pieces.icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    m_font = QFont(QStringLiteral("WenQuanYi Micro Hei"));
    m_font.setPixelSize(12);
  }

  void paint() {
    QPainter painter(&m_target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Source mode with a transparent fill clears the target, then SourceOver is used for the rest
    // of the frame.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(m_target.rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.fillRect(m_target.rect(), QColor(245, 245, 245));
    nineGrid(painter, QRect(0, 0, kWidth, kHeight), m_frame, 12);
    painter.setFont(m_font);
    painter.setPen(QColor(0, 0, 0, 254));
    painter.drawText(QRectF(16, 12, 200, 20), Qt::TextWordWrap, QString::fromUtf16(kTitle));
    painter.drawText(QRectF(80, 70, 220, 20), Qt::TextWordWrap, QString::fromUtf16(kStatus));
    painter.drawText(QRectF(270, 120, 40, 20), Qt::TextWordWrap, QString::fromUtf16(kPercent));
    nineGrid(painter, QRect(20, 120, 240, 22), m_bar, 3);
    nineGrid(painter, QRect(20, 120, 144, 22), m_chunk, 3);
    // Opacity is set after everything else, so only the icon is drawn at half strength.
    painter.setOpacity(0.5);
    painter.drawImage(QRect(20, 60, 40, 40), m_icon);
  }

 private:
  static void nineGrid(QPainter& painter, const QRect& target, const QImage& image, int margin) {
    for (const auto& piece : NineGrid(target, image.size(), margin)) painter.drawImage(piece.second, image, piece.first);
  }

  QImage m_target;
  QImage m_frame;
  QImage m_bar;
  QImage m_chunk;
  QImage m_icon;
  QFont m_font;
};

Pieces* g_pieces = nullptr;
KsByteArray* g_gif = nullptr;

void BM_FrameThroughKsPainter(benchmark::State& state) {
  EngineFrame frame(*g_pieces);
  for (auto _ : state) frame.paint();
}

void BM_FrameStraightOnQPainter(benchmark::State& state) {
  QtFrame frame(*g_pieces);
  for (auto _ : state) frame.paint();
}

void BM_GifThroughTheImageLayer(benchmark::State& state) {
  for (auto _ : state) {
    // Every iteration creates a new image, takes a reference, decodes all the bytes, visits each
    // frame through setActiveFrame, and lets go of it through deref rather than delete.
    auto* image = new KsImage(u"bench:gif", 1);
    image->ref();
    image->decodeBytes(*g_gif);
    int delays = 0;
    for (int frame = 0; frame < image->frameCount(); ++frame) {
      image->setActiveFrame(frame);
      // Adding up the frame delays, and handing the sum to DoNotOptimize, keeps the frame walk
      // from being dropped.
      delays += image->frameDelay();
    }
    benchmark::DoNotOptimize(delays);
    image->deref();
  }
}

void BM_GifQImageReaderLoop(benchmark::State& state) {
  // The bytes are copied once, outside the loop; each iteration then opens a fresh buffer and
  // reader, so decoding always starts from the first frame.
  const QByteArray bytes(g_gif->data(), g_gif->length());
  for (auto _ : state) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    int delays = 0;
    QImage frame;
    while (reader.read(&frame)) delays += reader.nextImageDelay();
    benchmark::DoNotOptimize(delays);
  }
}

// printRatio later picks these results out by their function names, so the names here and in main
// must match.
BENCHMARK(BM_FrameThroughKsPainter)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_FrameStraightOnQPainter)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_GifThroughTheImageLayer)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_GifQImageReaderLoop)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
  // GDI+ is started before any painting happens and stopped only after the ratios have been
  // printed.
  if (!startGdiplus()) return 1;
  Pieces pieces;
  g_pieces = &pieces;
  std::vector<gif_testing::GifFrame> frames;
  for (int i = 0; i < kGifFrames; ++i) frames.push_back(gif_testing::FilledFrame(kGifSide, kGifSide, i % 4, 5 + i));
  const std::string gif = gif_testing::MakeGif(kGifSide, kGifSide, frames);
  // gifBytes lives until main returns, so the g_gif pointer stays valid for every benchmark.
  KsByteArray gifBytes(gif.data(), static_cast<int>(gif.size()));
  g_gif = &gifBytes;

  benchmark::Initialize(&argc, argv);
  ks_bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // After Shutdown, the ratios are built from the processor times the reporter kept while the runs
  // were reported.
  reporter.printRatio("320x200 frame, KsPainter / QPainter", "BM_FrameThroughKsPainter", "BM_FrameStraightOnQPainter",
                      kFrameGoal);
  reporter.printRatio("20-frame GIF, image layer / QImageReader", "BM_GifThroughTheImageLayer",
                      "BM_GifQImageReaderLoop", kGifGoal);
  stopGdiplus();
  return 0;
}
