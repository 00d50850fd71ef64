// GdiplusStartup and GdiplusShutdown: Qt needs its application before anything is drawn or a font
// is looked up, so start-up makes sure there is one.

#include <atomic>
#include <mutex>
#include <set>

#include <QGuiApplication>

#include "gdiplus/GdiplusObjects.h"
#include "user/GuiApplication.h"

using namespace Gdiplus;

namespace {

constexpr UINT kVersion = 1;

struct StartupTokens {
  std::mutex lock;
  std::set<ULONG_PTR> live;
  ULONG_PTR last = 0;
  std::atomic<bool> started {false};  // live is not empty; read by every call without the lock
};

StartupTokens& Tokens() {
  // Never destroyed: shut-downs may run during static destruction.
  static StartupTokens* tokens = new StartupTokens();
  return *tokens;
}

// A QApplication made here, or any GUI application the process made itself (perhaps on another
// thread: painting works from any thread once one exists).
bool QtCanDraw() {
  if (winport::EnsureGuiApplication() != nullptr) return true;
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

}  // namespace

namespace winport::gdiplus {

bool IsStarted() {
  return Tokens().started.load(std::memory_order_acquire);
}

}  // namespace winport::gdiplus

GpStatus GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output) {
  if (token == nullptr || input == nullptr) return InvalidParameter;
  if (input->GdiplusVersion != kVersion) return UnsupportedGdiplusVersion;
  // Without its own background thread GDI+ hands out hooks; there is no thread to hook here.
  if (input->SuppressBackgroundThread && output == nullptr) return InvalidParameter;
  if (output != nullptr) *output = GdiplusStartupOutput {};
  if (!QtCanDraw()) return GenericError;
  StartupTokens& tokens = Tokens();
  std::lock_guard<std::mutex> guard(tokens.lock);
  *token = ++tokens.last;
  tokens.live.insert(*token);
  tokens.started.store(true, std::memory_order_release);
  return Ok;
}

void GdiplusShutdown(ULONG_PTR token) {
  StartupTokens& tokens = Tokens();
  std::lock_guard<std::mutex> guard(tokens.lock);
  tokens.live.erase(token);
  tokens.started.store(!tokens.live.empty(), std::memory_order_release);
}
