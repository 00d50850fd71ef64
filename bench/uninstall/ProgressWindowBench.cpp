// The progress window taking the cleaner thread's reports: 600 progress messages posted from a
// worker thread (1 ms apart, as the cleaner posts them), each taken on the user-interface thread
// and followed by a flush of the scene's gathered repaints and one paint. Prints the median and
// 99th percentile of that work per message, and the median's share of a 16 ms frame (goal: at
// most 0.125).
//
//   uninstall_progress_window_bench     (offscreen unless QT_QPA_PLATFORM says otherwise)
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "BenchGoal.h"
#include "UninstallMessages.h"
#include "VeyoMainWindow.h"
#include "VeyoUninstallView.h"
#include "core/KsApplication.h"
#include "kernel/TextConversion.h"
#include "scene/KsGraphicsScene.h"
#include "scene/KsGraphicsView.h"
#include "user/User.h"

namespace {

constexpr int kMessages = 600;
constexpr int kTotal = 200;
constexpr double kFrameMs = 16.0;
constexpr double kGoal = 0.125;

using Clock = std::chrono::steady_clock;

double Percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
  return values[index];
}

// Paints the window when it has something to repaint; whether it did.
bool Paint(HWND window) {
  RECT dirty {};
  MSG message {};
  if (!GetUpdateRect(window, &dirty, FALSE) || !PeekMessageW(&message, window, WM_PAINT, WM_PAINT, PM_REMOVE)) return false;
  DispatchMessageW(&message);
  return true;
}

}  // namespace

int main() {
  // Everything the window writes stays in a folder of its own.
  char home[] = "/tmp/uninstall-bench-XXXXXX";
  if (mkdtemp(home) == nullptr) return 1;
  setenv("HOME", home, 1);
  setenv("XDG_DATA_HOME", (std::string(home) + "/.local/share").c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);

  KsApplication application;
  VeyoUninstallView view;
  view.showMainWindow();
  VeyoMainWindow* window = view.mainWindow();
  const HWND handle = window->winId();
  KsGraphicsScene* scene = window->view()->scene();

  std::thread cleaner([&view] {
    for (int done = 1; done <= kMessages; ++done) {
      const std::string path = "/home/user/Programs/Veyo 安装/skins/默认/images/picture " + std::to_string(done) + ".png";
      view.postProgress(winport::Utf8ToUtf16(path), done, kTotal);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });

  std::vector<double> times;
  times.reserve(kMessages);
  int paints = 0;
  for (int i = 0; i < kMessages; ++i) {
    MSG message {};
    // Everything else (the ticker, Qt's own events) is served while the next report is awaited.
    while (!PeekMessageW(&message, handle, WM_UNINSTALL_PROGRESS, WM_UNINSTALL_PROGRESS, PM_REMOVE)) {
      if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageW(&message);
      } else {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
    }
    const Clock::time_point start = Clock::now();
    DispatchMessageW(&message);
    scene->flush();
    if (Paint(handle)) ++paints;
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  cleaner.join();

  const double median = Percentile(times, 0.5);
  const double p99 = Percentile(times, 0.99);
  std::printf("progress window, %d messages each with a flush and a paint (%d painted something)\n", kMessages, paints);
  std::printf("  median %.3f ms, p99 %.3f ms\n", median, p99);
  const std::string verdict =
      ks_bench::CheckGoal("progress message, median / 16 ms frame", median / kFrameMs, ks_bench::Bound::AtMost, kGoal);
  std::printf("  median / %.0f ms frame = %.4f (%s)\n", kFrameMs, median / kFrameMs, verdict.c_str());
  std::filesystem::remove_all(home);
  return 0;
}
