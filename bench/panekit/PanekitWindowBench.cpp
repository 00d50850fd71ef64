// Opening a 600 x 400 application window from "wtl_window" and its first paint (layouts and images
// already read), beside a plain window of that size that paints the same rectangles, images and
// text straight through the GDI+ calls into a back buffer. Both offscreen in the same run; the
// ratio is printed at the end (goal <= 2).
//
//   panekit_bench [Google Benchmark flags]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "PanekitAppWnd.h"
#include "RatioReporter.h"
#include "gdiplus/GdiPlus.h"
#include "kernel/Module.h"
#include "kernel/TextConversion.h"
#include "user/GuiApplication.h"
#include "user/User.h"
#include "vpuifrm/VPDUIManager.h"

namespace {

using Gdiplus::REAL;

constexpr int kWidth = 600;
constexpr int kHeight = 400;
constexpr double kGoal = 2.0;
// The same title goes to panekit's window and into the plain window's drawn text, so both sides
// lay out the same string.
constexpr char16_t kTitle[] = u"Veyo 游戏大厅";
constexpr char16_t kPlainClass[] = u"PanekitBenchPlainWindow";

unsigned g_manager = 0;

void Pump() {
  MSG message {};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// The skin's images, decoded once, as the plain window draws them.
struct Images {
  GpBitmap* frame = nullptr;  // 10 x 10, a 1 px grid
  // Only the first 30 x 30 state is drawn by PaintPlain.
  GpBitmap* close = nullptr;  // three 30 x 30 states
};
Images g_images;
GpFont* g_font = nullptr;
GpFontFamily* g_family = nullptr;

// Reads folder/images/<name>.png; the result stays null when the file could not be decoded, which
// main checks.
GpBitmap* Load(const std::string& folder, const std::string& name) {
  GpBitmap* bitmap = nullptr;
  GdipCreateBitmapFromFile(winport::Utf8ToUtf16(folder + "/images/" + name + ".png").c_str(), &bitmap);
  return bitmap;
}

// Scales the source rectangle of the image onto the destination rectangle, both in pixels.
void DrawPart(GpGraphics* graphics, GpBitmap* image, int x, int y, int width, int height, int sourceX, int sourceY,
              int sourceWidth, int sourceHeight) {
  GdipDrawImageRectRect(graphics, image, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                        static_cast<REAL>(height), static_cast<REAL>(sourceX), static_cast<REAL>(sourceY),
                        static_cast<REAL>(sourceWidth), static_cast<REAL>(sourceHeight), Gdiplus::UnitPixel, nullptr,
                        nullptr, nullptr);
}

// What "wtl_window" shows: the frame as a nine-grid, the blue title bar, its title and close button.
void PaintPlain(GpGraphics* graphics) {
  GdipGraphicsClear(graphics, 0);
  // Nine-grid cuts: 1 px borders around a stretched middle; e.g. part 4 (c 1, r 1) stretches
  // source 1..9 (8 x 8) over 598 x 398.
  const int columns[4] = {0, 1, kWidth - 1, kWidth};
  const int rows[4] = {0, 1, kHeight - 1, kHeight};
  const int source[4] = {0, 1, 9, 10};
  for (int part = 0; part < 9; ++part) {
    const int c = part % 3;
    const int r = part / 3;
    DrawPart(graphics, g_images.frame, columns[c], rows[r], columns[c + 1] - columns[c], rows[r + 1] - rows[r], source[c],
             source[r], source[c + 1] - source[c], source[r + 1] - source[r]);
  }
  GpSolidFill* head = nullptr;
  GdipCreateSolidFill(0xFF3D95E6, &head);
  // The title bar sits inside the 1 px frame: 598 wide, 35 tall.
  GdipFillRectangle(graphics, head, 1, 1, kWidth - 2, 35);
  GdipDeleteBrush(head);
  GpStringFormat* format = nullptr;
  GdipStringFormatGetGenericDefault(&format);
  // A zero-size layout rectangle measures the string without a wrapping limit.
  const GpRectF unlimited {0, 0, 0, 0};
  GpRectF box {0, 0, 0, 0};
  GdipMeasureString(graphics, kTitle, -1, g_font, &unlimited, format, &box, nullptr, nullptr);
  GpSolidFill* white = nullptr;
  GdipCreateSolidFill(0xFFFFFFFF, &white);
  // Centres the text in the 35 px bar; a 17 px high box gives y = 1 + 9 = 10.
  const GpRectF at {7, 1 + (35 - box.Height) / 2, 0, 0};
  GdipDrawString(graphics, kTitle, -1, g_font, &at, format, white);
  GdipDeleteBrush(white);
  // The close button sits 3 px inside the frame's right edge: x = 600 - 1 - 3 - 30 = 566.
  DrawPart(graphics, g_images.close, kWidth - 1 - 3 - 30, 3, 30, 30, 0, 0, 30, 30);
}

LRESULT PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProcW(window, message, wParam, lParam);
  PAINTSTRUCT paint {};
  const HDC target = BeginPaint(window, &paint);
  BITMAPINFO info {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = kWidth;
  // A negative height makes the DIB top-down, so row 0 is the top, as GDI+ draws it.
  info.bmiHeader.biHeight = -kHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  // The back buffer is made and freed on every paint, inside the timed iteration.
  const HBITMAP buffer = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HDC memory = CreateCompatibleDC(nullptr);
  const HGDIOBJ previous = SelectObject(memory, buffer);
  GpGraphics* graphics = nullptr;
  GdipCreateFromHDC(memory, &graphics);
  PaintPlain(graphics);
  GdipDeleteGraphics(graphics);
  BitBlt(target, 0, 0, kWidth, kHeight, memory, 0, 0, SRCCOPY);
  // The old bitmap is put back before the DC and the buffer are deleted, since a bitmap still
  // selected into a DC must not be deleted.
  SelectObject(memory, previous);
  DeleteDC(memory);
  DeleteObject(buffer);
  EndPaint(window, &paint);
  return 0;
}

void BM_ApplicationWindowOpenAndFirstPaint(benchmark::State& state) {
  for (auto _ : state) {
    PanekitAppWnd window;
    window.initWindow(g_manager, nullptr, nullptr);
    window.createWindow(nullptr, _VP_RECT {0, 0, kWidth, kHeight}, WS_VISIBLE, 0);
    window.setTitle(kTitle);
    // Dispatching the queued messages delivers the first WM_PAINT, so the paint falls inside the
    // timed iteration.
    Pump();
    window.destroyWindow();
  }
}

void BM_PlainWindowStraightThroughGdiplus(benchmark::State& state) {
  for (auto _ : state) {
    const HWND window = CreateWindowExW(0, kPlainClass, kTitle, WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr,
                                        nullptr, nullptr, nullptr);
    Pump();
    DestroyWindow(window);
  }
}

// At least a second of iterations for each side.
BENCHMARK(BM_ApplicationWindowOpenAndFirstPaint)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_PlainWindowStraightThroughGdiplus)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The skin beside libpanekit.so: build/lib/panekit-skin, next to this program's build/bin.
std::string SkinFolder() {
  WCHAR path[4096] = {};
  if (GetModuleFileNameW(nullptr, path, 4096) == 0) return {};
  const std::string program = winport::Utf16ToUtf8(path);
  // Cuts the program's name at the last '/', e.g. /x/build/bin/panekit_bench gives
  // /x/build/bin/../lib/panekit-skin.
  return program.substr(0, program.find_last_of('/')) + "/../lib/panekit-skin";
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (winport::EnsureGuiApplication() == nullptr) return 1;
  g_manager = vpdui_mgr_create(nullptr);
  ULONG_PTR token = 0;
  const Gdiplus::GdiplusStartupInput input {1, nullptr, FALSE, FALSE};
  if (g_manager == 0 || GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return 1;
  const std::string skin = SkinFolder();
  g_images.frame = Load(skin, "vp_wnd_frame");
  g_images.close = Load(skin, "vp_btn_close");
  GdipCreateFontFamilyFromName(u"Microsoft YaHei", nullptr, &g_family);
  GdipCreateFont(g_family, 13, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel, &g_font);
  // A missing skin leaves a bitmap or the font null, and neither benchmark runs.
  if (g_images.frame == nullptr || g_images.close == nullptr || g_font == nullptr) {
    std::fprintf(stderr, "panekit's skin was not found beside libpanekit.so\n");
    return 1;
  }
  WNDCLASSEXW windowClass {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = PlainProc;
  windowClass.lpszClassName = kPlainClass;
  // Registered before the benchmarks run, since BM_PlainWindowStraightThroughGdiplus creates
  // windows of this class.
  RegisterClassExW(&windowClass);

  benchmark::Initialize(&argc, argv);
  ks_bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // The two benchmarks are named as they were registered, with kGoal as the bound.
  reporter.printRatio("600x400 window, panekit / straight GDI+", "BM_ApplicationWindowOpenAndFirstPaint",
                      "BM_PlainWindowStraightThroughGdiplus", kGoal);
  // GDI+ objects are freed before GdiplusShutdown, and the font before its family.
  GdipDeleteFont(g_font);
  GdipDeleteFontFamily(g_family);
  GdipDisposeImage(g_images.frame);
  GdipDisposeImage(g_images.close);
  GdiplusShutdown(token);
  vpdui_mgr_destroy(g_manager);
  return 0;
}
