#pragma once
// A counted list of plug-in items with its own lock, walked by iterators that tolerate removal: a
// Clear during a walk only empties slots, and the list is compacted when the last walk ends.
// Items are told apart by plug-in id without regard to case. Used on the plug-in thread; the lock
// keeps insertion, clearing and compaction safe against any other thread.

#include <cstddef>
#include <strings.h>
#include <vector>

#include "vpbase/Lock.h"
#include "vpbase/RefCountedThreadSafe.h"
#include "vpbase/WeakPtr.h"

namespace modhost {

// The list owns the item and deletes it.
template <typename T>
struct OwnedListItem {
  static void Retain(T*) {}
  static void Free(T* item) { delete item; }
};

// The list holds one counted reference to the item.
template <typename T>
struct CountedListItem {
  static void Retain(T* item) { item->AddRef(); }
  static void Free(T* item) { item->Release(); }
};

template <typename T, typename ItemTraits>
class LockedRefList : public base::RefCountedThreadSafe<LockedRefList<T, ItemTraits>> {
 public:
  struct Iterator {
    base::WeakPtr<LockedRefList> list;
    std::size_t position { 0 };
  };

  LockedRefList() = default;
  LockedRefList(const LockedRefList&) = delete;
  LockedRefList& operator=(const LockedRefList&) = delete;

  // False, with the item left to the caller, when an item with the same id is already there.
  bool Add(T* item) {
    base::AutoLock hold(lock_);
    for (T* existing : items_) {
      if (existing != nullptr && strcasecmp(existing->id().c_str(), item->id().c_str()) == 0) return false;
    }
    ItemTraits::Retain(item);
    items_.push_back(item);
    return true;
  }

  void Clear() {
    base::AutoLock hold(lock_);
    for (T*& item : items_) {
      if (item == nullptr) continue;
      if (depth_ == 0) {
        ItemTraits::Free(item);
      } else {
        cleared_.push_back(item);  // a walk may still hold it
      }
      item = nullptr;
    }
    if (depth_ == 0) items_.clear();
  }

  Iterator Begin() {
    ++depth_;
    return Iterator { weak_factory_.GetWeakPtr(), 0 };
  }

  T* Next(Iterator& iterator) {
    LockedRefList* list = iterator.list.get();
    if (list == nullptr) return nullptr;
    base::AutoLock hold(list->lock_);
    while (iterator.position < list->items_.size()) {
      T* item = list->items_[iterator.position++];
      if (item != nullptr) return item;
    }
    return nullptr;
  }

  void End(Iterator& iterator) {
    LockedRefList* list = iterator.list.get();
    iterator.list.reset();
    if (list == nullptr) return;
    if (--list->depth_ == 0) list->Compact();
  }

  std::size_t size() const {
    base::AutoLock hold(lock_);
    std::size_t count = 0;
    for (T* item : items_) count += item != nullptr ? 1 : 0;
    return count;
  }

  int depth() const { return depth_; }

 private:
  friend struct base::DefaultRefCountedThreadSafeTraits<LockedRefList>;

  ~LockedRefList() {
    weak_factory_.InvalidateWeakPtrs();
    Compact();
    for (T* item : items_) ItemTraits::Free(item);
  }

  void Compact() {
    std::vector<T*> released;
    {
      base::AutoLock hold(lock_);
      std::vector<T*> kept;
      for (T* item : items_) {
        if (item != nullptr) kept.push_back(item);
      }
      items_.swap(kept);
      released.swap(cleared_);
    }
    // Freed outside the lock: an item's destructor must not find the list locked.
    for (T* item : released) ItemTraits::Free(item);
  }

  mutable base::Lock lock_;
  std::vector<T*> items_;
  std::vector<T*> cleared_;
  int depth_ { 0 };
  base::WeakPtrFactory<LockedRefList> weak_factory_ { this };
};

}  // namespace modhost
