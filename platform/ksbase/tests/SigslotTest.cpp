/*
 * Tests the signal and receiver pair. A (receiver, method) pair connects only once, and a dying
 * receiver or signal unhooks the other side. One method can be disconnected while another stays,
 * and a slot may disconnect itself while it runs.
 */
#include "ksbase/sigslot.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct Receiver : sigslot::has_slots {
  std::vector<int> seen;
  void onValue(int value) { seen.push_back(value); }
  bool onValueReturning(int value) {
    seen.push_back(-value);
    return true;
  }
};

TEST(SigslotTest, SameReceiverMethodIsConnectedOnce) {
  sigslot::signal<int> signal;
  Receiver receiver;
  EXPECT_TRUE(signal.connect(&receiver, &Receiver::onValue));
  EXPECT_FALSE(signal.connect(&receiver, &Receiver::onValue));
  // A different method of the same receiver gives a new key, so this connect succeeds and
  // signal(3) calls both slots in connection order.
  EXPECT_TRUE(signal.connect(&receiver, &Receiver::onValueReturning));
  signal(3);
  EXPECT_EQ(receiver.seen, (std::vector<int> {3, -3}));
}

TEST(SigslotTest, DyingReceiverIsNoLongerCalled) {
  sigslot::signal<int> signal;
  auto receiver = std::make_unique<Receiver>();
  signal.connect(receiver.get(), &Receiver::onValue);
  // The has_slots destructor removes the slot from the signal before the receiver's memory is
  // freed.
  receiver.reset();
  EXPECT_FALSE(signal.connected());
  signal(1);  // would touch freed memory under the sanitizers if the slot stayed
}

TEST(SigslotTest, DyingSignalLeavesReceiverUsable) {
  Receiver receiver;
  {
    sigslot::signal<int> signal;
    signal.connect(&receiver, &Receiver::onValue);
  }
  sigslot::signal<int> other;
  other.connect(&receiver, &Receiver::onValue);
  other(7);
  EXPECT_EQ(receiver.seen, (std::vector<int> {7}));
}

TEST(SigslotTest, DisconnectOneMethodKeepsTheOther) {
  sigslot::signal<int> signal;
  Receiver receiver;
  signal.connect(&receiver, &Receiver::onValue);
  signal.connect(&receiver, &Receiver::onValueReturning);
  // Only the onValue slot goes, and the receiver stays registered with the signal because
  // onValueReturning is still connected.
  signal.disconnect(&receiver, &Receiver::onValue);
  signal(2);
  EXPECT_EQ(receiver.seen, (std::vector<int> {-2}));
  signal.disconnect(&receiver);
  signal(5);
  EXPECT_EQ(receiver.seen, (std::vector<int> {-2}));
}

struct SelfDisconnecting : sigslot::has_slots {
  sigslot::signal<int>* signal = nullptr;
  int calls = 0;
  void onValue(int) {
    ++calls;
    // Runs inside the emission, which calls from a copied slot list, so erasing from the signal's
    // own list does not disturb the loop.
    signal->disconnect(this);
  }
};

TEST(SigslotTest, SlotMayDisconnectItselfWhileCalled) {
  sigslot::signal<int> signal;
  SelfDisconnecting receiver;
  receiver.signal = &signal;
  signal.connect(&receiver, &SelfDisconnecting::onValue);
  signal(1);
  signal(2);
  // signal(2) finds no slot, as the disconnect made during signal(1) takes effect from the next
  // emission.
  EXPECT_EQ(receiver.calls, 1);
}

}  // namespace
