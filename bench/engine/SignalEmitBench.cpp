// Emitting a signal with 1, 10 and 100 connected slots, against a plain loop that calls as many
// std::function objects bound to the same member.
//
//   engine_signal_bench [Google Benchmark flags]

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "core/KsSignal.h"

namespace {

class Receiver : public KsTrackable {
 public:
  void onSignal() { benchmark::DoNotOptimize(++m_calls); }

 private:
  long m_calls = 0;
};

void BM_Emit(benchmark::State& state) {
  const int slots = static_cast<int>(state.range(0));
  std::vector<Receiver> receivers(static_cast<std::size_t>(slots));
  KsSignal<> signal;
  for (Receiver& receiver : receivers) signal.connect(&receiver, &Receiver::onSignal);
  for (auto _ : state) signal.emit();
  state.SetItemsProcessed(state.iterations() * slots);
}

void BM_StdFunctionLoop(benchmark::State& state) {
  const int slots = static_cast<int>(state.range(0));
  std::vector<Receiver> receivers(static_cast<std::size_t>(slots));
  std::vector<std::function<void()>> calls;
  for (Receiver& receiver : receivers) calls.emplace_back([&receiver] { receiver.onSignal(); });
  for (auto _ : state) {
    for (const auto& call : calls) call();
  }
  state.SetItemsProcessed(state.iterations() * slots);
}

}  // namespace

BENCHMARK(BM_Emit)->Arg(1)->Arg(10)->Arg(100);
BENCHMARK(BM_StdFunctionLoop)->Arg(1)->Arg(10)->Arg(100);
BENCHMARK_MAIN();
