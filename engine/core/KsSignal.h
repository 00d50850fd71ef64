#pragma once
// Signals and slots. A KsSignal keeps a list of slots, each a member function of a receiver that
// carries a KsTrackable part; emitting calls every slot whose receiver still exists, in connection
// order. An emission walks its own reference to the list: slots connected or disconnected during
// it do not change what it calls, except that a receiver destroyed meanwhile is skipped. The list is
// copied on write together with its slots, so a disconnection during an emission never frees a
// slot that the emission still holds. Used on the user-interface thread.
//
//   KsSignal<> timeout;
//   timeout.connect(this, &KsDeferredWorkService::flush);
//   timeout.emit();

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "core/KsSharedHolder.h"
#include "core/KsTrackable.h"

template <typename... Args>
class KsSlot {
 public:
  explicit KsSlot(KsTrackableGuard* guard) : m_guard(guard) { m_guard->acquire(); }
  KsSlot(const KsSlot&) = delete;
  KsSlot& operator=(const KsSlot&) = delete;
  virtual ~KsSlot() { m_guard->release(); }

  virtual KsSlot* clone() const = 0;
  // The same member aimed at another receiver of the same class.
  virtual KsSlot* rebind(KsTrackable* receiver) const = 0;
  virtual bool equals(const KsSlot& other) const = 0;
  // Nothing once the receiver is gone.
  virtual void invoke(Args... args) const = 0;

  bool isDead() const { return m_guard->object == nullptr; }
  const KsTrackableGuard* guard() const { return m_guard; }

 protected:
  KsTrackableGuard* m_guard;
};

template <typename Receiver, typename... Args>
class KsMemberSlot final : public KsSlot<Args...> {
 public:
  using Member = void (Receiver::*)(Args...);

  KsMemberSlot(KsTrackableGuard* guard, Member member) : KsSlot<Args...>(guard), m_member(member) {}

  // A clone shares the guard, so it sees the receiver's death like the original.
  KsSlot<Args...>* clone() const override { return new KsMemberSlot(this->m_guard, m_member); }
  KsSlot<Args...>* rebind(KsTrackable* receiver) const override {
    return new KsMemberSlot(receiver->trackableGuard(), m_member);
  }
  bool equals(const KsSlot<Args...>& other) const override {
    const auto* same = dynamic_cast<const KsMemberSlot*>(&other);
    return same != nullptr && same->m_guard == this->m_guard && same->m_member == m_member;
  }
  void invoke(Args... args) const override {
    KsTrackable* receiver = this->m_guard->object;
    if (receiver == nullptr) return;
    (static_cast<Receiver*>(receiver)->*m_member)(args...);
  }

 private:
  Member m_member;
};

template <typename... Args>
class KsSignal {
 public:
  KsSignal() = default;
  KsSignal(const KsSignal&) = delete;
  KsSignal& operator=(const KsSignal&) = delete;
  ~KsSignal() { disconnectAll(); }

  // The same receiver and member connected twice are called twice.
  template <typename Receiver>
  void connect(Receiver* receiver, void (Receiver::*member)(Args...)) {
    removeDead();
    KsTrackable* trackable = receiver;
    m_slots.edit().slots.emplace_back(new KsMemberSlot<Receiver, Args...>(trackable->trackableGuard(), member));
  }

  // Removes every slot of the receiver, and every slot whose receiver is gone.
  void disconnect(KsTrackable* receiver) {
    const KsTrackableGuard* guard = receiver->trackableGuard();
    removeIf([guard](const Slot& slot) { return slot.isDead() || slot.guard() == guard; });
  }

  void disconnectAll() { m_slots = List(); }

  void emit(Args... args) {
    removeDead();
    // Everything below runs on this reference alone: a slot may destroy the signal itself.
    const List current = m_slots;
    for (const auto& slot : current->slots) slot->invoke(args...);
  }

  int slotCount() const { return static_cast<int>(m_slots->slots.size()); }

 private:
  using Slot = KsSlot<Args...>;

  struct SlotList {
    std::vector<std::unique_ptr<Slot>> slots;

    SlotList() = default;
    SlotList(SlotList&&) noexcept = default;
    SlotList& operator=(SlotList&&) noexcept = default;
    // A detached copy owns copies of the slots, never the originals.
    SlotList(const SlotList& other) {
      slots.reserve(other.slots.size());
      for (const auto& slot : other.slots) slots.emplace_back(slot->clone());
    }
  };
  using List = KsSharedHolder<SlotList>;

  template <typename Predicate>
  void removeIf(Predicate predicate) {
    const auto& slots = m_slots->slots;
    if (std::none_of(slots.begin(), slots.end(), [&](const auto& slot) { return predicate(*slot); })) return;
    auto& edited = m_slots.edit().slots;
    edited.erase(std::remove_if(edited.begin(), edited.end(), [&](const auto& slot) { return predicate(*slot); }),
                 edited.end());
  }

  void removeDead() {
    removeIf([](const Slot& slot) { return slot.isDead(); });
  }

  List m_slots;
};
