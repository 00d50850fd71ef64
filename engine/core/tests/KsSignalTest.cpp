/*
 * Exercises KsSignal with KsTrackable receivers that record their name in a shared list whenever a
 * slot runs, so each test can compare the exact order of calls. The cases cover connection order,
 * disconnect, receivers destroyed before or during an emission, slots that connect, disconnect or
 * delete the signal's owner mid-emission, and a nested emission. The fixture clears the list
 * before each test, and Receiver::action lets a slot run arbitrary code at the moment it is
 * called.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/KsSignal.h"

namespace {

// Shared by every test; SetUp empties it so each test sees only its own calls.
std::vector<std::string> g_calls;

class Receiver : public KsTrackable {
 public:
  explicit Receiver(std::string name) : m_name(std::move(name)) {}

  void onSignal() {
    g_calls.push_back(m_name);
    // The hook runs after the name is recorded, so a slot that disconnects or deletes something
    // still shows up in the list.
    if (action) action();
  }
  // Records the sum so the test sees that both arguments arrived, e.g. emit(2, 3) gives "a:5".
  void onPair(int a, int b) { g_calls.push_back(m_name + ":" + std::to_string(a + b)); }

  std::function<void()> action;

 private:
  std::string m_name;
};

// A signal inside an object that a slot may destroy.
struct Owner {
  KsSignal<> changed;
};

class KsSignalTest : public testing::Test {
 protected:
  void SetUp() override { g_calls.clear(); }
};

}  // namespace

TEST_F(KsSignalTest, EmitCallsSlotsInConnectionOrderAndTwiceConnectedTwice) {
  KsSignal<int, int> signal;
  Receiver a("a");
  Receiver b("b");
  signal.connect(&a, &Receiver::onPair);
  signal.connect(&b, &Receiver::onPair);
  // The repeated connection is kept as its own entry, so a runs twice, the second time after b.
  signal.connect(&a, &Receiver::onPair);
  signal.emit(2, 3);
  EXPECT_EQ(g_calls, (std::vector<std::string> {"a:5", "b:5", "a:5"}));
}

TEST_F(KsSignalTest, DeadReceiverIsSkippedAndItsSlotRemoved) {
  KsSignal<> signal;
  Receiver alive("alive");
  {
    Receiver gone("gone");
    signal.connect(&gone, &Receiver::onSignal);
    signal.connect(&alive, &Receiver::onSignal);
  }
  // The dead receiver's slot still counts here; the emission that finds its receiver gone is what
  // drops it.
  EXPECT_EQ(signal.slotCount(), 2);
  signal.emit();
  EXPECT_EQ(g_calls, std::vector<std::string> {"alive"});
  EXPECT_EQ(signal.slotCount(), 1);
}

TEST_F(KsSignalTest, DisconnectRemovesTheReceiversSlotsOnly) {
  KsSignal<> signal;
  Receiver a("a");
  Receiver b("b");
  signal.connect(&a, &Receiver::onSignal);
  signal.connect(&b, &Receiver::onSignal);
  signal.connect(&a, &Receiver::onSignal);
  signal.disconnect(&a);
  signal.emit();
  EXPECT_EQ(g_calls, std::vector<std::string> {"b"});
}

TEST_F(KsSignalTest, SlotDisconnectingAllDuringEmitStillLetsThisEmissionFinish) {
  KsSignal<> signal;
  Receiver first("first");
  Receiver second("second");
  Receiver third("third");
  first.action = [&] { signal.disconnectAll(); };
  signal.connect(&first, &Receiver::onSignal);
  signal.connect(&second, &Receiver::onSignal);
  signal.connect(&third, &Receiver::onSignal);
  // disconnectAll inside the first slot does not cut this emission short: second and third still
  // run, and the next emission finds no slots.
  signal.emit();
  EXPECT_EQ(g_calls, (std::vector<std::string> {"first", "second", "third"}));
  g_calls.clear();
  signal.emit();
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(KsSignalTest, SlotsDisconnectingThemselvesOrOthersDuringEmit) {
  KsSignal<> signal;
  Receiver self("self");
  Receiver other("other");
  Receiver last("last");
  self.action = [&] {
    // Both self and last still run in this emission; from the next one on, only other is left.
    signal.disconnect(&self);
    signal.disconnect(&last);
  };
  signal.connect(&self, &Receiver::onSignal);
  signal.connect(&other, &Receiver::onSignal);
  signal.connect(&last, &Receiver::onSignal);
  signal.emit();
  EXPECT_EQ(g_calls, (std::vector<std::string> {"self", "other", "last"}));
  g_calls.clear();
  signal.emit();
  EXPECT_EQ(g_calls, std::vector<std::string> {"other"});
}

TEST_F(KsSignalTest, SlotConnectedDuringEmitRunsFromTheNextEmission) {
  KsSignal<> signal;
  Receiver first("first");
  Receiver late("late");
  first.action = [&] {
    // Connected mid-emission, late first runs on the following emit; clearing action stops first
    // from connecting late a second time.
    signal.connect(&late, &Receiver::onSignal);
    first.action = nullptr;
  };
  signal.connect(&first, &Receiver::onSignal);
  signal.emit();
  EXPECT_EQ(g_calls, std::vector<std::string> {"first"});
  signal.emit();
  EXPECT_EQ(g_calls, (std::vector<std::string> {"first", "first", "late"}));
}

TEST_F(KsSignalTest, ReceiverDestroyedDuringEmitIsSkippedLaterInThatEmission) {
  KsSignal<> signal;
  Receiver killer("killer");
  auto victim = std::make_unique<Receiver>("victim");
  // Destroying victim from inside the first slot makes its pending slot be skipped in this same
  // emission.
  killer.action = [&] { victim.reset(); };
  signal.connect(&killer, &Receiver::onSignal);
  signal.connect(victim.get(), &Receiver::onSignal);
  signal.emit();
  EXPECT_EQ(g_calls, std::vector<std::string> {"killer"});
}

TEST_F(KsSignalTest, SlotDeletingTheSignalsOwnerEndsTheEmissionCleanly) {
  auto* owner = new Owner();
  Receiver killer("killer");
  Receiver after("after");
  killer.action = [&] { delete owner; };
  owner->changed.connect(&killer, &Receiver::onSignal);
  owner->changed.connect(&after, &Receiver::onSignal);
  owner->changed.emit();
  // The emission walks its own copy of the list: the slot after the deletion still runs.
  EXPECT_EQ(g_calls, (std::vector<std::string> {"killer", "after"}));
}

TEST_F(KsSignalTest, ReceiverDestroyedBetweenConnectAndEmitOfANestedEmission) {
  KsSignal<> signal;
  Receiver outer("outer");
  auto inner = std::make_unique<Receiver>("inner");
  int depth = 0;
  outer.action = [&] {
    if (++depth == 1) {
      inner.reset();
      signal.emit();  // the list is shared with the outer emission while dead slots are purged
    }
  };
  signal.connect(&outer, &Receiver::onSignal);
  signal.connect(inner.get(), &Receiver::onSignal);
  signal.emit();
  // The inner emission calls outer again at depth 2, where it does nothing; neither emission
  // reaches inner, and only outer's slot remains.
  EXPECT_EQ(g_calls, (std::vector<std::string> {"outer", "outer"}));
  EXPECT_EQ(signal.slotCount(), 1);
}

TEST_F(KsSignalTest, SlotsAreEqualForTheSameReceiverAndMemberAndRebindAimsAtAnother) {
  Receiver a("a");
  Receiver b("b");
  // Builds a slot straight from a trackable guard and a member pointer; the clone compares equal,
  // while rebind keeps the member but aims at b, so invoking it records "b".
  const KsMemberSlot<Receiver> slot(a.trackableGuard(), &Receiver::onSignal);
  const std::unique_ptr<KsSlot<>> clone(slot.clone());
  const std::unique_ptr<KsSlot<>> rebound(slot.rebind(&b));
  EXPECT_TRUE(slot.equals(*clone));
  EXPECT_FALSE(slot.equals(*rebound));
  rebound->invoke();
  EXPECT_EQ(g_calls, std::vector<std::string> {"b"});
}
