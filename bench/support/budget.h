#pragma once

#include <string>

#include <benchmark/benchmark.h>

// Every figure a benchmark is held to carries its budget beside it: the
// counter "NAME_budget" (at most) or "NAME_floor" (at least) next to the
// counter "NAME", so the console shows both side by side. Run with --check,
// the program exits 1 when any figure is past its budget, naming it.
namespace dp::bench {

// figure must stay at or below budget.
void Budget(benchmark::State& state, const std::string& figure, double budget);
// The benchmark's own time per iteration (real time, in milliseconds) must
// stay at or below budget; shown as the counter "ms_budget" beside the Time
// column.
void TimeBudget(benchmark::State& state, double milliseconds);
// figure must stay at or above floor.
void Floor(benchmark::State& state, const std::string& figure, double floor);

// A run whose output was wrong (a check of what it wrote failed): fails
// --check whatever the figures, with the reason.
void Wrong(benchmark::State& state, const std::string& why);

}  // namespace dp::bench
