// The main of every benchmark program: Google Benchmark's own, plus --check,
// which fails the run (exit 1) when a figure is past the budget printed
// beside it (support/budget.h) or a run found its output wrong.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

constexpr std::string_view kBudget = "_budget";
constexpr std::string_view kFloor = "_floor";

// Prints the usual console table and then holds each run to the limits found among its own
// counters. Failures pile up across the calls, for main to print once the benchmarks have run.
class CheckingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) Check(run);
  }

  std::vector<std::string> failures;
  int checked = 0;

 private:
  void Check(const Run& run) {
    const std::string name = run.benchmark_name();
    // A run that stopped with an error fails by its message alone, and its limits are neither
    // compared nor counted in checked.
    if (run.error_occurred) {
      failures.push_back(name + ": " + run.error_message);
      return;
    }
    for (const auto& [counter, limit] : run.counters) {
      const bool isBudget = counter.ends_with(kBudget);
      const bool isFloor = counter.ends_with(kFloor);
      // This name has neither suffix, so a wrong output adds a failure without raising checked.
      if (counter == "wrong_output" && limit.value != 0) failures.push_back(name + ": " + run.report_label);
      if (!isBudget && !isFloor) continue;
      // Cutting the suffix gives the measured counter's name: "board_s_budget" is held against
      // "board_s".
      const std::string figure = counter.substr(0, counter.size() - (isBudget ? kBudget : kFloor).size());
      ++checked;
      double value = 0;
      // The adjusted time is in the run's own unit, and the multiplier is units per second: 500 in
      // microseconds becomes 500 / 1e6 * 1e3 = 0.5 ms.
      if (figure == "ms") {
        // The run's own time per iteration.
        value = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
      } else if (const auto found = run.counters.find(figure); found != run.counters.end()) {
        value = found->second.value;
      } else {
        // A limit without its figure fails, so a counter that was renamed or never set can't pass
        // unnoticed.
        failures.push_back(name + ": " + figure + " was not measured");
        continue;
      }
      // A value equal to its limit passes.
      if (isBudget ? value > limit.value : value < limit.value) {
        failures.push_back(name + ": " + figure + " = " + std::to_string(value) + (isBudget ? " over " : " under ") +
                           std::to_string(limit.value));
      }
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  bool isCheck = false;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--check") == 0) {
      isCheck = true;
    } else {
      // --check is held back because the library would report it as unrecognized and end the
      // program with 1.
      args.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  CheckingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (const std::string& failure : reporter.failures) std::fprintf(stderr, "OVER BUDGET %s\n", failure.c_str());
  // Without --check the failures are still printed, but the exit code stays 0.
  if (!isCheck) return 0;
  std::fprintf(stderr, "--check: %d figures against their budgets, %zu failed\n", reporter.checked,
               reporter.failures.size());
  return reporter.failures.empty() ? 0 : 1;
}
