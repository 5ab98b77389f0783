// The export of a recording: its touches mixed into one WAV file through the
// desktop converter, against ffmpeg on the same command where ffmpeg can run it.
//
//   bench_converter                          every size, ffmpeg up to 100 touches
//   DRUMPADS_BENCH_FFMPEG_1000=1 bench_converter   ffmpeg at 1000 touches too (minutes)
//
// x_real_time is the recording's length divided by the export's wall time.
// Two of the thirty pad sounds are not plain pad WAVs (one stereo, one at
// 48 kHz), as a kit with sounds picked from the device has. Each export is
// checked: a second export of the same take with every pad sound replaced by
// a one-sample click of the same format must put every strike's click at the
// sample the live mix puts a strike of its time at (the nearest), and the
// export itself must not clip (the master stage's ceiling).
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "editing/ffmpeg_command.h"
#include "host/converter/desktop_converter.h"
#include "services/audio/master_bus.h"
#include "services/bridge/bridge_messages.h"
#include "services/engine/main_thread_queue.h"
#include "support/budget.h"

namespace dp {
namespace {

constexpr int kRate = 44100;
constexpr int kPads = 30;

constexpr int kStereoPad = 7;
constexpr int kFastPad = 19;

void WriteWav(const std::string& path, int rate, int channels, const std::vector<float>& samples) {
  SF_INFO info{.frames = 0, .samplerate = rate, .channels = channels, .format = SF_FORMAT_WAV | SF_FORMAT_PCM_16};
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  sf_writef_float(file, samples.data(), sf_count_t(samples.size()) / channels);
  sf_close(file);
}

// Thirty pad sounds of a kit, 0.1 s to 1.0 s long, written once, and a click
// of the same format for each.
class PadSounds {
 public:
  PadSounds() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bench_converter_XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
    for (int pad = 0; pad < kPads; ++pad) {
      const double seconds = 0.1 + 0.9 * pad / (kPads - 1);
      const int rate = pad == kFastPad ? 48000 : kRate;
      const int channels = pad == kStereoPad ? 2 : 1;
      std::vector<float> samples(static_cast<std::size_t>(seconds * rate) * channels);
      for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i / channels) / rate;
        samples[i] = float(0.8 * std::sin(2 * M_PI * (60 + 40 * pad) * t) * std::exp(-4 * t));
      }
      WriteWav(File(pad), rate, channels, samples);
      std::vector<float> click(static_cast<std::size_t>(channels) * 64, 0.0f);
      for (int c = 0; c < channels; ++c) click[c] = 0.5f;
      WriteWav(File(pad, true), rate, channels, click);
      seconds_ += seconds;
    }
  }
  ~PadSounds() { std::filesystem::remove_all(folder_); }

  std::string File(int pad, bool isClick = false) const {
    return (folder_ / ((isClick ? "click " : "pads_1 pad ") + std::to_string(pad) + ".wav")).string();
  }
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

// A take: touches spread over it on pads at random, their times 32-bit
// floats of seconds as a take keeps them.
struct Take {
  std::vector<int> pads;
  std::vector<float> times;
  std::vector<float> volumes;
};

Take MakeTake(int touches, double seconds) {
  std::mt19937 random(touches);
  std::uniform_int_distribution<int> pad(0, kPads - 1);
  std::uniform_real_distribution<float> jitter(0.0f, 1.0f);
  Take take;
  for (int k = 0; k < touches; ++k) {
    take.times.push_back(float(seconds * (k + jitter(random)) / touches));
    take.pads.push_back(pad(random));
    take.volumes.push_back(0.8f * (0.5f + 0.5f * jitter(random)));
  }
  return take;
}

// The command as the recordings tab writes it.
std::string ExportCommand(const Take& take, bool isClicks) {
  std::vector<ffmpeg_command::MixInput> inputs;
  for (std::size_t k = 0; k < take.times.size(); ++k) {
    inputs.push_back({Sounds().File(take.pads[k], isClicks), ffmpeg_command::FormatNumber(take.volumes[k]),
                      ffmpeg_command::FormatMilliseconds(static_cast<double>(take.times[k]) * 1000.0)});
  }
  return ffmpeg_command::MixCommand(inputs, Sounds().Output());
}

std::vector<short> ReadOutput() {
  SF_INFO info{};
  SNDFILE* file = sf_open(Sounds().Output().c_str(), SFM_READ, &info);
  std::vector<short> samples;
  if (!file || info.channels != 1) return samples;
  samples.resize(static_cast<std::size_t>(info.frames));
  samples.resize(static_cast<std::size_t>(sf_readf_short(file, samples.data(), info.frames)));
  sf_close(file);
  return samples;
}

// The strikes whose click is not at the sample the live mix puts it at; only
// strikes more than 16 samples from their neighbours can be told apart.
int Misplaced(const Take& take, const std::vector<short>& out, int& checked) {
  std::vector<std::int64_t> at;
  for (float time : take.times) at.push_back(std::llround(static_cast<double>(time) * kRate));
  std::vector<std::size_t> order(at.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return at[a] < at[b]; });
  int misplaced = 0;
  checked = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const std::int64_t here = at[order[i]];
    if ((i > 0 && here - at[order[i - 1]] <= 16) || (i + 1 < order.size() && at[order[i + 1]] - here <= 16)) continue;
    if (here + 8 >= static_cast<std::int64_t>(out.size())) return misplaced + 1;
    std::int64_t best = std::max<std::int64_t>(0, here - 8);
    for (std::int64_t s = best; s <= here + 8; ++s)
      if (std::abs(out[s]) > std::abs(out[best])) best = s;
    ++checked;
    if (best != here) ++misplaced;
  }
  return misplaced;
}

void Export(benchmark::State& state, bool isNative) {
  const int touches = int(state.range(0));
  const double seconds = double(state.range(1));
  const Take take = MakeTake(touches, seconds);
  const std::string command = ExportCommand(take, false);
  std::string report;
  BridgeMessages::SetSink([&report](const std::string&, const std::string& method, const std::string& text) {
    report = method + " " + text;
  });
  DesktopConverter converter({.isNativeMix = isNative});
  double spent = 0;
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    converter.Execute(command);
    MainThreadQueue::Instance().WaitForOpenWork();
    spent += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (report != "OnSuccess OK") {
      state.SkipWithError(("export failed: " + report).c_str());
      break;
    }
  }
  if (report != "OnSuccess OK") return BridgeMessages::SetSink({});
  int peak = 0;
  for (short sample : ReadOutput()) peak = std::max(peak, std::abs(int(sample)));
  state.counters["peak"] = peak;
  bench::Budget(state, "peak", std::lround(MasterBus::kCeiling * 32768));
  state.counters["export_s"] = spent / static_cast<double>(state.iterations());
  // The converter's own mix: linear in the touches and the take's length.
  if (isNative) bench::Budget(state, "export_s", 0.1 + 0.15 * touches / 1000.0 + seconds / 300.0);
  converter.Execute(ExportCommand(take, true));
  MainThreadQueue::Instance().WaitForOpenWork();
  int checked = 0;
  state.counters["strikes_misplaced"] = report == "OnSuccess OK" ? Misplaced(take, ReadOutput(), checked) : touches;
  state.counters["strikes_checked"] = checked;
  bench::Budget(state, "strikes_misplaced", 0);
  BridgeMessages::SetSink({});
  state.counters["x_real_time"] = benchmark::Counter(seconds, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["touch_s"] = touches * Sounds().MeanSeconds();
}

// The main thread's part of an export: writing the command as the recordings
// tab does and handing it to the converter, which splits and mixes it on its
// worker (the mix itself is waited for outside the timing).
void BM_ExportMainThreadShare(benchmark::State& state) {
  const Take take = MakeTake(int(state.range(0)), 60);
  BridgeMessages::SetSink([](const std::string&, const std::string&, const std::string&) {});
  DesktopConverter converter;
  for (auto _ : state) {
    converter.Execute(ExportCommand(take, false));
    state.PauseTiming();
    MainThreadQueue::Instance().WaitForOpenWork();
    state.ResumeTiming();
  }
  BridgeMessages::SetSink({});
  // Well within a frame of the window loop.
  bench::TimeBudget(state, 16);
}
BENCHMARK(BM_ExportMainThreadShare)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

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
