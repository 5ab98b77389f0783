/*
 * Stores limits and verdicts as ordinary counters and compares nothing; the suffixes and
 * "wrong_output" must match what CheckingReporter in bench_main.cpp looks for.
 */
#include "support/budget.h"

namespace dp::bench {

void Budget(benchmark::State& state, const std::string& figure, double budget) {
  state.counters[figure + "_budget"] = budget;
}

void TimeBudget(benchmark::State& state, double milliseconds) { state.counters["ms_budget"] = milliseconds; }

void Floor(benchmark::State& state, const std::string& figure, double floor) {
  state.counters[figure + "_floor"] = floor;
}

void Wrong(benchmark::State& state, const std::string& why) {
  state.counters["wrong_output"] = 1;
  state.SetLabel("WRONG: " + why);
}

}  // namespace dp::bench
