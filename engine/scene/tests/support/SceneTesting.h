#pragma once
// What the scene tests share: items that record their changes or fill themselves with a colour,
// a listener that records what it is told, and GDI+ started for tests that paint.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "paint/KsColor.h"
#include "scene/KsGraphicsItem.h"
#include "scene/KsGraphicsScene.h"
#include "scene/KsItemChangeListener.h"

namespace scene_testing {

// A scene that deletes the items left in it, as a frame window's scene does.
class OwningScene : public KsGraphicsScene {
 public:
  OwningScene() { setOwnsItems(true); }
};

// Records the change codes its item reports, in order.
class RecordingItem : public KsGraphicsItem {
 public:
  explicit RecordingItem(KsGraphicsItem* parent = nullptr, KsGraphicsScene* scene = nullptr)
      : KsGraphicsItem(parent, scene) {}

  void itemChanged(int change, const KsVariant& newValue, const KsVariant& oldValue) override;
  int count(int change) const;

  std::vector<int> changes;
};

// Fills its rectangle with one colour.
class ColourItem : public KsGraphicsItem {
 public:
  ColourItem(const KsColor& colour, KsGraphicsItem* parent = nullptr, KsGraphicsScene* scene = nullptr)
      : KsGraphicsItem(parent, scene), m_colour(colour) {}

  void paint(KsPainter* painter) override;

 private:
  KsColor m_colour;
};

struct ListenerCall {
  int mask;
  KsGraphicsItem* item;
  KsVariant newValue;
  KsVariant oldValue;
};

class RecordingListener : public KsItemChangeListener {
 public:
  explicit RecordingListener(int mask) : KsItemChangeListener(mask) {}

  void itemChanged(int mask, KsGraphicsItem* item, const KsVariant& newValue, const KsVariant& oldValue) override;
  void attached(KsGraphicsItem* item) override { log.push_back("attached " + std::to_string(item->sequenceNumber())); }
  void detached(KsGraphicsItem* item) override { log.push_back("detached " + std::to_string(item->sequenceNumber())); }

  std::vector<ListenerCall> calls;
  std::vector<std::string> log;
  std::function<void()> onChange;
};

// Starts GDI+ (and with it the application) for tests that paint.
class PaintingTest : public testing::Test {
 protected:
  void SetUp() override;
};

}  // namespace scene_testing
