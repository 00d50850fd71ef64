#include "user/Screens.h"

#include <algorithm>
#include <mutex>

#include <QGuiApplication>
#include <QScreen>

#include "user/GuiApplication.h"

namespace winport {

namespace {

std::mutex g_lock;
std::vector<ScreenInfo> g_copy;  // the GUI thread's last reading, for other threads

RECT ToRect(const QRect& rect) {
  return RECT {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

std::vector<ScreenInfo> ReadScreens() {
  std::vector<ScreenInfo> screens;
  QList<QScreen*> all = QGuiApplication::screens();
  QScreen* primary = QGuiApplication::primaryScreen();
  // Primary first, the others in Qt's order.
  std::stable_partition(all.begin(), all.end(), [primary](QScreen* screen) { return screen == primary; });
  for (QScreen* screen : all) {
    const QString name = screen->name();
    screens.push_back(ScreenInfo {ToRect(screen->geometry()), ToRect(screen->availableGeometry()),
                                  std::u16string(reinterpret_cast<const char16_t*>(name.utf16()),
                                                 static_cast<std::size_t>(name.size()))});
  }
  return screens;
}

}  // namespace

std::vector<ScreenInfo> Screens(bool start) {
  if (start && QCoreApplication::instance() == nullptr) EnsureGuiApplication();
  if (IsGuiThread() && qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
    std::vector<ScreenInfo> screens = ReadScreens();
    std::lock_guard<std::mutex> lock(g_lock);
    g_copy = screens;
    return screens;
  }
  std::lock_guard<std::mutex> lock(g_lock);
  return g_copy;
}

RECT VirtualScreenRect() {
  RECT bounds {};
  bool first = true;
  for (const ScreenInfo& screen : Screens(false)) {
    const RECT& r = screen.geometry;
    bounds = first ? r
                   : RECT {std::min(bounds.left, r.left), std::min(bounds.top, r.top), std::max(bounds.right, r.right),
                           std::max(bounds.bottom, r.bottom)};
    first = false;
  }
  return bounds;
}

}  // namespace winport
