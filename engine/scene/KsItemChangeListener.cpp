/*
 * Keeps the listener's list of watched items and each item's list of listeners in step. Watch and
 * unwatch change both sides and then call the hook, and the destructor unwatches from the back
 * until none is left.
 */
#include "scene/KsItemChangeListener.h"

#include <algorithm>

#include "core/KsLists.h"
#include "scene/KsGraphicsItem.h"

KsItemChangeListener::~KsItemChangeListener() {
  while (!m_items.empty()) unwatch(m_items.back());
}

// The default hooks do nothing, and a derived listener overrides the ones it needs.
void KsItemChangeListener::itemChanged(int, KsGraphicsItem*, const KsVariant&, const KsVariant&) {}

void KsItemChangeListener::attached(KsGraphicsItem*) {}

void KsItemChangeListener::detached(KsGraphicsItem*) {}

void KsItemChangeListener::watch(KsGraphicsItem* item) {
  // The membership check keeps an item from being joined twice, so one unwatch always removes it.
  if (item == nullptr || ksContains(m_items, item)) return;
  m_items.push_back(item);
  item->addChangeListener(this);
  attached(item);
}

void KsItemChangeListener::unwatch(KsGraphicsItem* item) {
  const auto found = std::find(m_items.begin(), m_items.end(), item);
  if (found == m_items.end()) return;
  // Erased before the item and the hook are told, so detached already sees the item gone from
  // watchedItems.
  m_items.erase(found);
  item->removeChangeListener(this);
  detached(item);
}

// Sets or clears only the given bits; for example, mask 5 with bits 4 turned off gives 1.
void KsItemChangeListener::setMask(int bits, bool on) { m_mask = on ? (m_mask | bits) : (m_mask & ~bits); }
