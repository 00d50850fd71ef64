/*
 * Reads Qt's screens into ScreenInfo records, primary first, on the GUI thread, and stores each
 * live reading in a locked copy that other threads get instead. A test override replaces the first
 * screen's geometry and work area in every live reading before it is copied. VirtualScreenRect
 * unions whatever Screens(false) returns.
 */
#include "user/Screens.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <utility>

#include <QGuiApplication>
#include <QScreen>

#include "user/GuiApplication.h"
#include "user/Monitors.h"

namespace winport {

namespace {

std::mutex g_lock;
std::vector<ScreenInfo> g_copy;  // the GUI thread's last reading, for other threads
std::optional<std::pair<RECT, RECT>> g_testPrimary;  // screen and work area set by a test

RECT ToRect(const QRect& rect) {
  // QRect's right() and bottom() are inclusive, so the edges come from width and height: a rect at
  // x 10 with width 100 gives left 10, right 110.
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
  std::vector<ScreenInfo> screens;
  // Live only on the GUI thread with a QGuiApplication. Elsewhere the last live reading is
  // returned, which is empty if the GUI thread never read.
  const bool live = IsGuiThread() && qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
  if (live) screens = ReadScreens();
  std::lock_guard<std::mutex> lock(g_lock);
  if (!live) return g_copy;
  if (g_testPrimary) {
    // With no Qt screens, one default record is added so that the test rectangles still make a
    // screen.
    if (screens.empty()) screens.emplace_back();
    screens.front().geometry = g_testPrimary->first;
    screens.front().available = g_testPrimary->second;
  }
  g_copy = screens;
  return screens;
}

void SetPrimaryScreenForTesting(const RECT* screen, const RECT* workArea) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (screen == nullptr || workArea == nullptr) {
    g_testPrimary.reset();
  } else {
    g_testPrimary = std::make_pair(*screen, *workArea);
  }
}

RECT VirtualScreenRect() {
  RECT bounds {};
  bool first = true;
  for (const ScreenInfo& screen : Screens(false)) {
    const RECT& r = screen.geometry;
    // The first screen seeds the bounds and each later one widens them; with no screens the result
    // stays all zero.
    bounds = first ? r
                   : RECT {std::min(bounds.left, r.left), std::min(bounds.top, r.top), std::max(bounds.right, r.right),
                           std::max(bounds.bottom, r.bottom)};
    first = false;
  }
  return bounds;
}

}  // namespace winport
