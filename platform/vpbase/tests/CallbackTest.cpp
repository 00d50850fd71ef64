/*
 * Tests for Bind and Callback: binding leading arguments, callback equality by function and bound
 * values, ref-counted receivers kept alive, Passed and Owned ownership, reference counts, and weak
 * pointers that turn null. Counted and Probe count their own destructor calls through a pointer
 * that outlives them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "vpbase/Bind.h"
#include "vpbase/RefCountedThreadSafe.h"

namespace {

int Add(int a, int b) { return a + b; }
int Subtract(int a, int b) { return a - b; }
bool Listener(void* context, int sender, const std::string& text) {
  return context != nullptr && sender > 0 && !text.empty();
}

class Counted : public base::RefCountedThreadSafe<Counted> {
 public:
  explicit Counted(int* destroyed) : destroyed_(destroyed) {}
  int Twice(int value) const { return value * 2; }

 private:
  friend struct base::DefaultRefCountedThreadSafeTraits<Counted>;
  ~Counted() { ++*destroyed_; }
  int* destroyed_;
};

TEST(CallbackTest, PartialBindingLeavesTheRemainingParameters) {
  base::Callback<int(int)> add_five = base::Bind(&Add, 5);
  EXPECT_EQ(add_five.Run(3), 8);
  base::Callback<int()> fixed = base::Bind(&Subtract, 10, 4);
  EXPECT_EQ(fixed.Run(), 6);
  // Only the first parameter is bound; sender and text are left for Run.
  base::Callback<bool(int, const std::string&)> listener = base::Bind(&Listener, reinterpret_cast<void*>(1));
  EXPECT_TRUE(listener.Run(3, "x"));
}

TEST(CallbackTest, EqualWhenTheSameFunctionRunsWithEqualBoundValues) {
  int a = 0, b = 0;
  struct Case {
    base::Callback<bool(int, const std::string&)> left, right;
    bool equal;
  };
  // Bound pointers compare by value: the same address is equal, different addresses are not, and
  // two nulls are equal.
  const Case cases[] = {
    { base::Bind(&Listener, static_cast<void*>(&a)), base::Bind(&Listener, static_cast<void*>(&a)), true },
    { base::Bind(&Listener, static_cast<void*>(&a)), base::Bind(&Listener, static_cast<void*>(&b)), false },
    { base::Bind(&Listener, static_cast<void*>(nullptr)), base::Bind(&Listener, static_cast<void*>(nullptr)), true },
  };
  for (const Case& c : cases) EXPECT_EQ(c.left.Equals(c.right), c.equal);

  EXPECT_FALSE(base::Bind(&Add, 1).Equals(base::Bind(&Subtract, 1)));
  EXPECT_TRUE(base::Bind(&Add, 1).Equals(base::Bind(&Add, 1)));
  EXPECT_FALSE(base::Bind(&Add, 1).Equals(base::Bind(&Add, 2)));
  base::Callback<int(int)> null_callback;
  EXPECT_TRUE(null_callback.is_null());
  EXPECT_FALSE(null_callback.Equals(base::Bind(&Add, 1)));
}

TEST(CallbackTest, CountedReceiverLivesAsLongAsTheCallback) {
  int destroyed = 0;
  base::Callback<int(int)> twice;
  {
    auto counted = base::MakeRefCounted<Counted>(&destroyed);
    // Binding a scoped_refptr receiver adds a reference that the callback holds.
    twice = base::Bind(&Counted::Twice, counted);
    EXPECT_FALSE(counted->HasOneRef());
  }
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(twice.Run(21), 42);
  // Reset drops the last reference, so the object dies here.
  twice.Reset();
  EXPECT_EQ(destroyed, 1);
}

TEST(CallbackTest, PassedHandsOwnershipToTheRunAndOwnedDiesWithTheCallback) {
  auto take = [](std::unique_ptr<int> value) { return value ? *value : -1; };
  base::Callback<int()> once = base::Bind(take, base::Passed(std::make_unique<int>(7)));
  EXPECT_EQ(once.Run(), 7);
  // Passed moves the pointer out on the first Run, so the second Run gets an empty unique_ptr.
  EXPECT_EQ(once.Run(), -1);

  int destroyed = 0;
  struct Probe {
    explicit Probe(int* d) : destroyed(d) {}
    ~Probe() { ++*destroyed; }
    int* destroyed;
  };
  {
    base::Closure closure = base::Bind([](Probe*) {}, base::Owned(new Probe(&destroyed)));
    closure.Run();
    // Owned keeps the object alive across Run; it dies when the closure goes out of scope.
    EXPECT_EQ(destroyed, 0);
  }
  EXPECT_EQ(destroyed, 1);
}

TEST(RefCountTest, HasOneRefAndReleaseOfTheLast) {
  int destroyed = 0;
  auto first = base::MakeRefCounted<Counted>(&destroyed);
  EXPECT_TRUE(first->HasOneRef());
  {
    base::scoped_refptr<Counted> second = first;
    EXPECT_FALSE(first->HasOneRef());
  }
  EXPECT_TRUE(first->HasOneRef());
  // Dropping the last reference destroys the object exactly once.
  first = nullptr;
  EXPECT_EQ(destroyed, 1);
}

struct WeakObject {
  base::WeakPtrFactory<WeakObject> factory { this };
};

// Out of line, so that g++ does not track the freed address into the weak pointer's reads.
__attribute__((noinline)) void Destroy(std::unique_ptr<WeakObject>& object) { object.reset(); }

TEST(WeakPtrTest, ReadsNullOnceTheOwnerIsGone) {
  auto object = std::make_unique<WeakObject>();
  base::WeakPtr<WeakObject> weak = object->factory.GetWeakPtr();
  base::WeakPtr<WeakObject> copy = weak;
  EXPECT_EQ(weak.get(), object.get());
  Destroy(object);
  // The pointer and its copy share one flag, which was invalidated with the object.
  EXPECT_FALSE(weak);
  EXPECT_FALSE(copy);
}

}  // namespace
