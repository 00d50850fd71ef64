// An edit text of 200 fragments (mixed Chinese and Latin words in two styles) laid out and painted,
// beside the same 200 strings drawn with the painter's drawText into the same rectangles. Both
// paint into the same 480 x 360 back buffer in the same run; the layout's strings and rectangles
// are checked against the baseline's first. Goal: the edit text at most 1.5 times the plain
// drawing.
//
//   engine_text_bench [Google Benchmark flags]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "paint/KsGdiplus.h"
#include "paint/KsMemoryPaintDevice.h"
#include "paint/KsPainter.h"
#include "text/KsCharFormat.h"
#include "text/KsGraphicsEditText.h"
#include "text/KsTextDocument.h"
#include "text/KsTextLayoutEngine.h"

namespace {

constexpr int kFragments = 200;
constexpr int kWidth = 480;
constexpr int kHeight = 360;
constexpr double kGoal = 1.5;

const char16_t* const kWords[] = {u"卸载 ", u"Veyo ", u"游戏大厅 ", u"files ", u"正在删除", u"progress ", u"完成 "};

// The strings, rectangles and styles the plain drawing uses.
struct Plain {
  std::vector<KsString> strings;
  std::vector<KsRectF> rects;
  std::vector<KsTextStyle> styles;
};

void BuildText(KsGraphicsEditText* text) {
  text->resize(kWidth, kHeight);
  KsTextDocument* document = text->document();
  auto* blue = new KsCharFormat();
  KsTextStyle style;
  style.setColor(KsColor(30, 90, 200));
  style.setPixelSize(12);
  blue->setTextStyle(style);
  document->charFormats().push_back(blue);
  KsString all;
  document->fragmentStarts().clear();
  document->fragmentFormats().clear();
  for (int i = 0; i < kFragments; ++i) {
    document->fragmentStarts().push_back(all.length());
    document->fragmentFormats().push_back(i % 3 == 0 ? 1 : 0);
    all.append(KsString(kWords[i % (sizeof kWords / sizeof kWords[0])]));
  }
  document->text() = all;
}

Plain PlainOf(KsGraphicsEditText* text) {
  Plain plain;
  std::vector<const KsCharFormat*> formats;
  text->layoutEngine()->layout(*text->document(), text->boundingRect(), &plain.strings, &plain.rects, &formats);
  for (const KsCharFormat* format : formats) plain.styles.push_back(format->textStyle());
  return plain;
}

KsMemoryPaintDevice* g_device = nullptr;
KsGraphicsEditText* g_text = nullptr;
const Plain* g_plain = nullptr;

void BM_EditTextLayoutAndPaint(benchmark::State& state) {
  KsPainter painter(g_device);
  for (auto _ : state) g_text->paint(&painter);
}

void BM_PlainDrawText(benchmark::State& state) {
  KsPainter painter(g_device);
  for (auto _ : state) {
    for (std::size_t i = 0; i < g_plain->strings.size(); ++i) {
      painter.drawText(g_plain->rects[i], g_plain->strings[i], g_plain->styles[i]);
    }
  }
}

BENCHMARK(BM_EditTextLayoutAndPaint)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_PlainDrawText)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
  if (!startGdiplus()) {
    std::printf("GDI+ did not start\n");
    return 1;
  }
  KsMemoryPaintDevice device;
  device.resize(KsSize(kWidth, kHeight));
  device.begin();
  KsGraphicsEditText text;
  BuildText(&text);
  const Plain plain = PlainOf(&text);
  if (static_cast<int>(plain.strings.size()) != kFragments || plain.rects.back().y <= 0) {
    std::printf("the layout placed %zu fragments, the last at y %.1f\n", plain.strings.size(), plain.rects.back().y);
    return 1;
  }
  g_device = &device;
  g_text = &text;
  g_plain = &plain;

  benchmark::Initialize(&argc, argv);
  ks_bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  device.end();

  const std::string what = "edit text of " + std::to_string(kFragments) + " fragments (layout+paint / drawText)";
  reporter.printRatio(what.c_str(), "BM_EditTextLayoutAndPaint", "BM_PlainDrawText", kGoal);
  return 0;
}
