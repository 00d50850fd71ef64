/*
 * Paints into a 32-bit DIB section selected into a memory device context, through a GDI+ Graphics
 * made on that context. resize replaces the DIB section, and begin selects it and creates the
 * Graphics when there is none. end selects the previous bitmap back, and erase clears all or one
 * rectangle to transparent. A non-null m_previous means the buffer is selected, and holds the
 * bitmap to restore.
 */
#include "paint/KsMemoryPaintDevice.h"

#include "paint/KsPaintSettings.h"

// The null argument makes the context compatible with the screen. It lives as long as the device.
KsMemoryPaintDevice::KsMemoryPaintDevice() : m_size(0, 0), m_dc(CreateCompatibleDC(nullptr)) {}

KsMemoryPaintDevice::~KsMemoryPaintDevice() {
  deleteGraphics();
  deleteBuffer();
  DeleteDC(m_dc);
}

void KsMemoryPaintDevice::deleteGraphics() {
  if (m_graphics != nullptr) GdipDeleteGraphics(m_graphics);
  m_graphics = nullptr;
}

void KsMemoryPaintDevice::deleteBuffer() {
  if (m_buffer == nullptr) return;
  // A buffer still selected (a resize inside a pass) cannot be deleted.
  if (m_previous != nullptr) {
    SelectObject(m_dc, m_previous);
    m_previous = nullptr;
  }
  DeleteObject(m_buffer);
  m_buffer = nullptr;
}

void KsMemoryPaintDevice::resize(const KsSize& size) {
  // The same size keeps the buffer and the Graphics. Otherwise the Graphics goes first, since it
  // was made on the context that holds the old buffer.
  if (size == m_size) return;
  deleteGraphics();
  deleteBuffer();
  BITMAPV5HEADER header {};
  header.bV5Size = sizeof header;
  header.bV5Width = size.width;
  // A positive height makes a bottom-up DIB.
  header.bV5Height = size.height;
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_RGB;
  // No pixel pointer is requested. When creation fails m_buffer is null, yet m_size still takes
  // the new size.
  m_buffer = CreateDIBSection(m_dc, reinterpret_cast<const BITMAPINFO*>(&header), DIB_RGB_COLORS, nullptr, nullptr, 0);
  m_size = size;
}

void KsMemoryPaintDevice::begin() {
  m_savedStates.clear();
  // The buffer is selected only once per pass, keeping the original bitmap for end and
  // deleteBuffer.
  if (m_buffer != nullptr && m_previous == nullptr) m_previous = SelectObject(m_dc, m_buffer);
  // An existing Graphics is reused and not cleared again.
  if (m_graphics != nullptr) return;
  if (GdipCreateFromHDC(m_dc, &m_graphics) != Gdiplus::Ok) return;
  KsPaintSettings::applyTo(m_graphics);
  // A new Graphics starts fully transparent.
  GdipGraphicsClear(m_graphics, 0);
}

void KsMemoryPaintDevice::end() {
  if (m_previous == nullptr) return;
  SelectObject(m_dc, m_previous);
  m_previous = nullptr;
}

void KsMemoryPaintDevice::erase(const KsRect& rect, bool enabled) {
  // When enabled is false, or there is no Graphics, nothing is erased.
  if (!enabled || m_graphics == nullptr) return;
  // An inverted rectangle (right < left or bottom < top) clears the whole surface.
  if (rect.right < rect.left || rect.bottom < rect.top) {
    GdipGraphicsClear(m_graphics, 0);
    return;
  }
  Gdiplus::CompositingMode previous = Gdiplus::CompositingModeSourceOver;
  GdipGetCompositingMode(m_graphics, &previous);
  // SourceCopy makes the zero-alpha fill replace pixels. Under blending it would leave them
  // unchanged. The previous mode is restored afterwards.
  GdipSetCompositingMode(m_graphics, Gdiplus::CompositingModeSourceCopy);
  GpSolidFill* transparent = nullptr;
  GdipCreateSolidFill(0, &transparent);
  GdipFillRectangle(m_graphics, transparent, static_cast<Gdiplus::REAL>(rect.left), static_cast<Gdiplus::REAL>(rect.top),
                    static_cast<Gdiplus::REAL>(rect.width()), static_cast<Gdiplus::REAL>(rect.height()));
  GdipDeleteBrush(transparent);
  GdipSetCompositingMode(m_graphics, previous);
}
