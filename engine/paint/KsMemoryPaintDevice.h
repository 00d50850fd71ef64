#pragma once
// A window's back buffer: a 32-bit DIB section selected into a memory DC, drawn on through a GDI+
// Graphics. The Graphics is made at the first begin after a resize and kept, so the buffer keeps
// its pixels from one paint to the next until it is resized. Lives on the user-interface thread.

#include <vector>

#include "gdi/Gdi.h"
#include "gdiplus/GdiPlus.h"
#include "scene/KsGeometry.h"

class KsMemoryPaintDevice {
 public:
  KsMemoryPaintDevice();
  KsMemoryPaintDevice(const KsMemoryPaintDevice&) = delete;
  KsMemoryPaintDevice& operator=(const KsMemoryPaintDevice&) = delete;
  virtual ~KsMemoryPaintDevice();

  // A new buffer of the size (transparent at the next begin); nothing when the size is the same.
  virtual void resize(const KsSize& size);
  // Selects the buffer into the DC and makes the Graphics when there is none.
  virtual void begin();
  // Selects back what the DC had before begin.
  virtual void end();

  const KsSize& size() const { return m_size; }
  // Makes the rectangle transparent black; an empty rectangle clears everything. Nothing when
  // `enabled` is false or no Graphics exists.
  void erase(const KsRect& rect, bool enabled);

  // Null outside a begin..end pass of a fresh buffer.
  GpGraphics* graphics() const { return m_graphics; }
  // The memory DC, to copy the buffer to the window.
  HDC dc() const { return m_dc; }
  // The painter's saved states, newest last.
  std::vector<Gdiplus::GraphicsState>& savedStates() { return m_savedStates; }

 protected:
  void deleteGraphics();

  KsSize m_size;
  GpGraphics* m_graphics = nullptr;
  std::vector<Gdiplus::GraphicsState> m_savedStates;

 private:
  void deleteBuffer();

  HDC m_dc = nullptr;
  HBITMAP m_buffer = nullptr;
  HGDIOBJ m_previous = nullptr;  // selected before begin; null outside a pass
};
