// The export of a recording: its touches mixed into one WAV file through the
// desktop converter, against ffmpeg on the same command where ffmpeg can run it.
//
//   bench_converter                          every size, ffmpeg up to 100 touches
//   DRUMPADS_BENCH_FFMPEG_1000=1 bench_converter   ffmpeg at 1000 touches too (minutes)
//
// x_real_time is the recording's length divided by the export's wall time.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <stdlib.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "editing/ffmpeg_command.h"
#include "host/converter/desktop_converter.h"
#include "services/bridge/bridge_messages.h"
#include "services/engine/main_thread_queue.h"

namespace dp {
namespace {

constexpr int kRate = 44100;
constexpr int kPads = 30;

// Thirty pad sounds of a kit, 0.1 s to 1.0 s long, written once.
class PadSounds {
 public:
  PadSounds() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bench_converter_XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
    for (int pad = 0; pad < kPads; ++pad) {
      const double seconds = 0.1 + 0.9 * pad / (kPads - 1);
      std::vector<float> samples(static_cast<std::size_t>(seconds * kRate));
      for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / kRate;
        samples[i] = float(0.8 * std::sin(2 * M_PI * (60 + 40 * pad) * t) * std::exp(-4 * t));
      }
      SF_INFO info{.frames = 0, .samplerate = kRate, .channels = 1, .format = SF_FORMAT_WAV | SF_FORMAT_PCM_16};
      const std::string path = File(pad);
      SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
      sf_writef_float(file, samples.data(), sf_count_t(samples.size()));
      sf_close(file);
      seconds_ += seconds;
    }
  }
  ~PadSounds() { std::filesystem::remove_all(folder_); }

  std::string File(int pad) const { return (folder_ / ("pads_1 pad " + std::to_string(pad) + ".wav")).string(); }
  std::string Output() const { return (folder_ / "My Record.wav").string(); }
  double MeanSeconds() const { return seconds_ / kPads; }

 private:
  std::filesystem::path folder_;
  double seconds_ = 0;
};

const PadSounds& Sounds() {
  static PadSounds sounds;
  return sounds;
}

// touches spread over the recording, on pads at random, as the recordings tab
// writes them.
std::string ExportCommand(int touches, double seconds) {
  std::mt19937 random(touches);
  std::uniform_int_distribution<int> pad(0, kPads - 1);
  std::uniform_real_distribution<float> jitter(0.0f, 1.0f);
  std::vector<ffmpeg_command::MixInput> inputs;
  for (int k = 0; k < touches; ++k) {
    const float time = float(seconds * (k + jitter(random)) / touches);
    inputs.push_back({Sounds().File(pad(random)), ffmpeg_command::FormatNumber(0.8f * (0.5f + 0.5f * jitter(random))),
                      ffmpeg_command::FormatNumber(time * 1000)});
  }
  return ffmpeg_command::MixCommand(inputs, Sounds().Output());
}

void Export(benchmark::State& state, bool isNative) {
  const int touches = int(state.range(0));
  const double seconds = double(state.range(1));
  const std::string command = ExportCommand(touches, seconds);
  std::string report;
  BridgeMessages::SetSink([&report](const std::string&, const std::string& method, const std::string& text) {
    report = method + " " + text;
  });
  DesktopConverter converter({.isNativeMix = isNative});
  for (auto _ : state) {
    converter.Execute(command);
    MainThreadQueue::Instance().WaitForOpenWork();
    if (report != "OnSuccess OK") {
      state.SkipWithError(("export failed: " + report).c_str());
      break;
    }
  }
  BridgeMessages::SetSink({});
  state.counters["x_real_time"] = benchmark::Counter(seconds, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["touch_s"] = touches * Sounds().MeanSeconds();
}

void BM_ExportThroughConverter(benchmark::State& state) { Export(state, true); }
void BM_ExportThroughFfmpeg(benchmark::State& state) { Export(state, false); }

void Sizes(benchmark::internal::Benchmark* bench, std::vector<int> touches) {
  for (int seconds : {60, 300}) {
    for (int n : touches) bench->Args({n, seconds});
  }
  bench->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_ExportThroughConverter)->Apply([](auto* bench) { Sizes(bench, {10, 100, 1000, 5000}); });
BENCHMARK(BM_ExportThroughFfmpeg)->Apply([](auto* bench) {
  // ffmpeg fails outright near 1020 inputs (one open file each) and takes
  // about a minute for 1000.
  std::vector<int> sizes = {10, 100};
  if (std::getenv("DRUMPADS_BENCH_FFMPEG_1000")) sizes.push_back(1000);
  Sizes(bench, sizes);
  bench->Iterations(1);
});

}  // namespace
}  // namespace dp
