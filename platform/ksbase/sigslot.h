#pragma once
// Signals and slots between plain C++ objects, shared with the host: a receiver derives from
// has_slots and is disconnected from every signal when it dies; a signal keeps each (receiver,
// method) pair once and guards its list with its own lock. Slots run on the emitting thread.

#include <array>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <type_traits>
#include <vector>

namespace sigslot {

class has_slots;

class signal_base {
 public:
  virtual void disconnect_receiver(has_slots* receiver) = 0;

 protected:
  ~signal_base() = default;
};

class has_slots {
 public:
  has_slots() = default;
  has_slots(const has_slots&) = delete;
  has_slots& operator=(const has_slots&) = delete;
  virtual ~has_slots();

  void signal_connect(signal_base* sender);
  void signal_disconnect(signal_base* sender);
  void disconnect_all();

 private:
  std::mutex m_mutex;
  std::set<signal_base*> m_senders;
};

template <class... Args>
class signal final : public signal_base {
 public:
  signal() = default;
  signal(const signal&) = delete;
  signal& operator=(const signal&) = delete;
  ~signal() { disconnect_all(); }

  // Returns false when this receiver's method is already connected.
  template <class Receiver, class Method>
  bool connect(Receiver* receiver, Method method) {
    static_assert(std::is_base_of<has_slots, Receiver>::value, "receivers derive from has_slots");
    MethodKey key = keyOf(method);
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      for (const Slot& slot : m_slots) {
        if (slot.receiver == receiver && slot.key == key) return false;
      }
      m_slots.push_back({receiver, key, [receiver, method](Args... args) { (receiver->*method)(args...); }});
    }
    receiver->signal_connect(this);
    return true;
  }

  template <class Receiver, class Method>
  void disconnect(Receiver* receiver, Method method) {
    const MethodKey key = keyOf(method);
    bool stillConnected = false;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      for (auto it = m_slots.begin(); it != m_slots.end();) {
        if (it->receiver == receiver && it->key == key) {
          it = m_slots.erase(it);
        } else {
          stillConnected = stillConnected || it->receiver == receiver;
          ++it;
        }
      }
    }
    if (!stillConnected) receiver->signal_disconnect(this);
  }

  void disconnect(has_slots* receiver) {
    disconnect_receiver(receiver);
    receiver->signal_disconnect(this);
  }

  void disconnect_all() {
    std::vector<Slot> taken;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      taken.swap(m_slots);
    }
    std::set<has_slots*> receivers;
    for (const Slot& slot : taken) receivers.insert(slot.receiver);
    for (has_slots* receiver : receivers) receiver->signal_disconnect(this);
  }

  void disconnect_receiver(has_slots* receiver) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_slots.begin(); it != m_slots.end();) {
      it = it->receiver == receiver ? m_slots.erase(it) : it + 1;
    }
  }

  bool connected() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_slots.empty();
  }

  // Slots connected or disconnected by a slot take effect from the next emission.
  // (Qt's "emit" keyword rules out the sigslot name for this.)
  void operator()(Args... args) {
    std::vector<Slot> taken;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      taken = m_slots;
    }
    for (const Slot& slot : taken) slot.call(args...);
  }

 private:
  using MethodKey = std::array<unsigned char, 2 * sizeof(void*)>;
  struct Slot {
    has_slots* receiver;
    MethodKey key;
    std::function<void(Args...)> call;
  };

  template <class Method>
  static MethodKey keyOf(Method method) {
    static_assert(sizeof(Method) <= sizeof(MethodKey), "member function pointer too large");
    MethodKey key {};
    std::memcpy(key.data(), &method, sizeof(Method));
    return key;
  }

  mutable std::mutex m_mutex;
  std::vector<Slot> m_slots;
};

}  // namespace sigslot
