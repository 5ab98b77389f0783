// A long take's file: written when recording stops (and on the way out), its
// head read when the Recorded tab lists it, read whole when it is played or
// exported. All of it runs on the main thread, so its time is a frame the
// board does not draw.
//
//   bench_recording
#include <benchmark/benchmark.h>

#include "support/budget.h"

#include <string>

#include "board/records.h"

namespace dp {
namespace {

Records Take(int strikes) {
  Records take;
  take.name = "Record 2027-01-01_20-00";
  take.id = "UserRecord_1";
  take.kitId = "DefaultKit";
  take.kitName = "Belvaro";
  take.itemRecord.reserve(static_cast<std::size_t>(strikes));
  for (int i = 0; i < strikes; ++i) {
    take.itemRecord.push_back({0.02f * static_cast<float>(i / 3),
                               "pads_1_" + std::string(1, char('a' + i % 3)) + std::to_string(i % 5), i % 11 == 0,
                               i % 4 != 0});
  }
  take.timeLength = take.itemRecord.back().time + 0.02f;
  return take;
}

void BM_WriteTake(benchmark::State& state) {
  const Records take = Take(static_cast<int>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = take.ToJson();
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
  // A million strikes (60 MB) written within a second.
  bench::TimeBudget(state, 1.0 * state.range(0) / 1000);
}

void BM_ReadTake(benchmark::State& state) {
  const std::string text = Take(static_cast<int>(state.range(0))).ToJson();
  for (auto _ : state) {
    auto take = Records::Parse(text);
    if (!take) {
      state.SkipWithError(take.error().message.c_str());
      break;
    }
    benchmark::DoNotOptimize(take);
  }
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
  bench::TimeBudget(state, 2.0 * state.range(0) / 1000);
}

// What the Recorded tab reads of a long take to list it.
void BM_ReadTakeHead(benchmark::State& state) {
  const std::string text = Take(static_cast<int>(state.range(0))).ToJson();
  for (auto _ : state) {
    bool isWhole = true;
    auto take = Records::ParseHead(text, isWhole);
    if (!take || isWhole) {
      state.SkipWithError("the head was not read alone");
      break;
    }
    benchmark::DoNotOptimize(take);
  }
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
  // The list reads a head whatever the take's length.
  bench::TimeBudget(state, 5);
}

BENCHMARK(BM_WriteTake)->Arg(10'000)->Arg(250'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTake)->Arg(10'000)->Arg(250'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTakeHead)->Arg(250'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dp
