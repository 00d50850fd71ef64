// Creating and destroying a small engine object while 0, 1,000 and 100,000 other objects are
// guarded: every engine destructor asks the guard registry whether the object had a guard.
//
//   engine_object_bench [Google Benchmark flags]

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/KsGuardedPtr.h"
#include "core/KsObject.h"
#include "core/KsRttiObject.h"

namespace {

// The class adds no fields of its own, so the timed work is its allocation plus the base classes'
// construction and destruction, including the registry check each destructor makes.
class SmallObject : public KsObject, public KsRttiObject {
 public:
  static const ClassRecord* staticClassRecord() {
    // The record is built on the first call only and then kept; it names KsRttiObject's record as
    // its base and carries the object's size.
    static const ClassRecord* record = new ClassRecord("SmallObject", ksTypeId("BSMO"), nullptr,
                                                       KsRttiObject::staticClassRecord(), sizeof(SmallObject));
    return record;
  }
  const ClassRecord* classRecord() const override { return staticClassRecord(); }
};

void BM_CreateDestroy(benchmark::State& state) {
  // The Arg value, 0, 1000 or 100000, is how many objects stay guarded through the whole timed
  // loop, so the registry holds that many entries while each new object is destroyed.
  const int guarded = static_cast<int>(state.range(0));
  std::vector<SmallObject*> objects;
  std::vector<KsGuardedPtr> guards;
  objects.reserve(static_cast<std::size_t>(guarded));
  guards.reserve(static_cast<std::size_t>(guarded));
  for (int i = 0; i < guarded; ++i) {
    objects.push_back(new SmallObject());
    guards.emplace_back(objects.back());
  }
  // Only this loop is timed, and the object made here is never guarded, so the result shows what
  // an unguarded object pays as the registry grows.
  for (auto _ : state) {
    auto* object = new SmallObject();
    benchmark::DoNotOptimize(object);
    delete object;
  }
  // The guards are dropped before the objects they point at are deleted.
  guards.clear();
  for (SmallObject* object : objects) delete object;
}

void BM_CreateGuardDestroy(benchmark::State& state) {
  const int guarded = static_cast<int>(state.range(0));
  std::vector<SmallObject*> objects;
  std::vector<KsGuardedPtr> guards;
  for (int i = 0; i < guarded; ++i) {
    objects.push_back(new SmallObject());
    guards.emplace_back(objects.back());
  }
  for (auto _ : state) {
    auto* object = new SmallObject();
    // Each iteration adds one guard and deletes its object while that guard is still alive, so the
    // destructor meets a registry that holds this guard on top of the range's count.
    const KsGuardedPtr guard(object);
    benchmark::DoNotOptimize(guard.get());
    delete object;
  }
  guards.clear();
  for (SmallObject* object : objects) delete object;
}

}  // namespace

// Each benchmark runs once per Arg, giving three registry sizes side by side.
BENCHMARK(BM_CreateDestroy)->Arg(0)->Arg(1000)->Arg(100000);
BENCHMARK(BM_CreateGuardDestroy)->Arg(0)->Arg(1000)->Arg(100000);
BENCHMARK_MAIN();
