/*
 * Keeps the GDI+ startup token between startGdiplus and stopGdiplus; a zero token means GDI+ is
 * not started.
 */
#include "paint/KsGdiplus.h"

#include "gdiplus/GdiPlus.h"
#include "paint/KsImageCache.h"

namespace {

ULONG_PTR g_token = 0;

}  // namespace

bool startGdiplus() {
  // A second call reuses the running GDI+.
  if (g_token != 0) return true;
  const Gdiplus::GdiplusStartupInput input {1, nullptr, FALSE, FALSE};
  return GdiplusStartup(&g_token, &input, nullptr) == Gdiplus::Ok;
}

void stopGdiplus() {
  // The cache is cleared before the token check.
  if (KsImageCache* cache = KsImageCache::existing()) cache->clear();
  if (g_token == 0) return;
  GdiplusShutdown(g_token);
  g_token = 0;
}
