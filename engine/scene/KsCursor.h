#pragma once
// A cursor shape of the engine. Every KsCursor of one shape shares the cursor manager's record of
// that shape, which holds the system cursor loaded for it. Lives on the user-interface thread.

#include <cstdint>
#include <memory>

#include "core/KsRttiObject.h"
#include "paint/KsPixmap.h"
#include "user/Window.h"

// One shape's record, shared by reference count: the manager's map keeps one reference per shape.
struct KsCursorData {
  std::int32_t shape = 0;
  KsPixmap image;  // empty: the engine's cursors are all system shapes
  std::int32_t hotSpotX = 0;
  std::int32_t hotSpotY = 0;
  HCURSOR handle = nullptr;  // null for the shapes without a system cursor
};

class KsCursor : public KsRttiObject {
 public:
  static const ClassRecord* staticClassRecord();

  // The manager's record for the shape (none for the shapes 24 and 25).
  explicit KsCursor(int shape);
  const ClassRecord* classRecord() const override;

  const std::shared_ptr<KsCursorData>& data() const { return m_data; }

 private:
  std::shared_ptr<KsCursorData> m_data;
};
