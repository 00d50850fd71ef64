#pragma once
// The process's GDI objects and device contexts behind their handles. Handles are ids from one
// counter, never reused, so a stale handle is refused. Internal to the GUI layer.

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "gdi/DeviceSurface.h"

namespace winport {

class GdiObject {
 public:
  virtual ~GdiObject() = default;
};

class GdiBitmap : public GdiObject {
 public:
  GdiBitmap(int width, int height, bool standIn);
  PixelSurface surface();
  bool standIn() const { return m_standIn; }

  HDC selectedInto = nullptr;  // under the table's lock

 private:
  std::vector<std::uint8_t> m_pixels;
  int m_width;
  int m_height;
  bool m_standIn;
};

class GdiRegion : public GdiObject {
 public:
  explicit GdiRegion(const RoundRectShape& shape) : shape(shape) {}
  const RoundRectShape shape;
};

class DeviceContext : public GdiObject {
 public:
  std::shared_ptr<GdiBitmap> bitmap;  // memory DCs; under the table's lock
  HGDIOBJ bitmapHandle = nullptr;
  HGDIOBJ standInHandle = nullptr;    // the memory DC's own 1x1 bitmap
  std::shared_ptr<DcTarget> target;   // target DCs
};

class GdiObjectTable {
 public:
  static GdiObjectTable& instance();

  void* insert(std::shared_ptr<GdiObject> object);
  std::shared_ptr<GdiObject> find(const void* handle) const;
  template <typename T>
  std::shared_ptr<T> findAs(const void* handle) const {
    return std::dynamic_pointer_cast<T>(find(handle));
  }
  std::shared_ptr<GdiObject> remove(const void* handle);

  // Guards the links between DCs and their bitmaps.
  std::mutex& linkLock() { return m_linkLock; }

 private:
  GdiObjectTable() = default;

  mutable std::mutex m_lock;
  std::mutex m_linkLock;
  std::unordered_map<std::uintptr_t, std::shared_ptr<GdiObject>> m_objects;
  std::uintptr_t m_next = 0x20000;
};

}  // namespace winport
