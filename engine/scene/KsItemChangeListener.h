#pragma once
// An observer of graphics items: it watches any number of items and is told of the changes that
// its mask selects (geometry, visibility, position, destruction). Items do not own their listeners;
// a listener destroyed while watching leaves every item it watched. Lives on the user-interface
// thread.

#include <vector>

#include "core/KsVariant.h"

class KsGraphicsItem;

class KsItemChangeListener {
 public:
  // Mask bits, one per kind of change.
  enum Mask {
    GeometryChange = 1,     // new and old rectangle in parent coordinates
    VisibilityChange = 4,   // new and old visible state
    Destroyed = 16,         // no values
    PositionChange = 32,    // new and old position
  };

  explicit KsItemChangeListener(int mask = 0) : m_mask(mask) {}
  KsItemChangeListener(const KsItemChangeListener&) = delete;
  KsItemChangeListener& operator=(const KsItemChangeListener&) = delete;
  // Unwatches every item still watched (without calling the overrides of a derived class, which
  // is gone by then).
  virtual ~KsItemChangeListener();

  // The order of these three is the engine's slot order.
  virtual void itemChanged(int mask, KsGraphicsItem* item, const KsVariant& newValue, const KsVariant& oldValue);
  virtual void attached(KsGraphicsItem* item);
  virtual void detached(KsGraphicsItem* item);

  // Nothing for null or an item watched already; otherwise joins the item and calls attached.
  void watch(KsGraphicsItem* item);
  // Nothing for an item not watched; otherwise leaves it and calls detached.
  void unwatch(KsGraphicsItem* item);
  void setMask(int bits, bool on);
  int mask() const { return m_mask; }
  const std::vector<KsGraphicsItem*>& watchedItems() const { return m_items; }

 private:
  friend class KsGraphicsItem;

  int m_mask;
  std::vector<KsGraphicsItem*> m_items;
};
