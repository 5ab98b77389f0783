// What the shaping of pads costs: a 30-pad roll of shaped sounds (pitched,
// panned, cut, in velocity layers, hats choking each other) against the same
// roll of plain sounds, on the real mixer; and the preparation of one pitched
// sound, which happens once as a kit loads.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "services/audio/audio_clip.h"
#include "services/audio/clip_shaper.h"
#include "services/audio/mixer.h"

namespace dp {
namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 128;
constexpr int kPads = 30;
constexpr int kVoices = 120;

std::int64_t MonotonicNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::shared_ptr<const AudioClip> Sound(double hz, double seconds = 1.0) {
  std::vector<float> samples(static_cast<std::size_t>(seconds * 44100));
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = 0.01f * static_cast<float>(std::sin(2 * M_PI * hz * static_cast<double>(i) / 44100));
  return *AudioClip::FromSamples(std::move(samples), 1, 44100);
}

// range(0) = 0: plain pads, mono at the output's rate. 1: every pad pitched
// (-12 … +12), panned (so stereo), cut and decayed, two layers each, pads in
// choke pairs. Both rolls keep 120 looping voices, eight on each of 15
// sounding pads, and strike two pads a block with the same churn: the plain
// roll retriggers a pad (its eight voices stop, eight start), the shaped one
// strikes the silent one of a pair, which cuts the sounding one and starts
// its next layer in turn.
void BM_PadRollMix(benchmark::State& state) {
  const bool shaped = state.range(0) != 0;
  constexpr int kPerPad = kVoices / (kPads / 2);
  Mixer mixer({.sampleRate = kRate, .bufferFrames = kBlock});
  std::vector<std::vector<std::shared_ptr<const AudioClip>>> layers(kPads);
  for (int pad = 0; pad < kPads; ++pad) {
    for (int layer = 0; layer < (shaped ? 2 : 1); ++layer) {
      const ClipShape shape = shaped ? ClipShape{.pitch = -12.0 + pad * 24.0 / kPads,
                                                 .pan = -90 + 6 * pad,
                                                 .startMs = 5,
                                                 .endMs = 900,
                                                 .decayMs = 700}
                                     : ClipShape{};
      layers[pad].push_back(*ClipShaper::Shape(Sound(200 + 20 * pad + 7 * layer), kRate, shape));
    }
  }
  std::vector<std::uint64_t> tags(kPads);
  for (auto& tag : tags) tag = mixer.NewTag();
  const auto start = [&](int pad, const std::shared_ptr<const AudioClip>& clip) {
    for (int v = 0; v < kPerPad; ++v)
      mixer.MainChannel().Send({.kind = MixerCommand::Kind::Start, .loop = true, .tag = tags[pad]}, clip);
  };
  std::vector<bool> sounding(kPads, false);
  for (int pad = 0; pad < kPads; pad += 2) {
    start(pad, layers[pad][0]);
    sounding[pad] = true;
  }
  std::vector<float> out(kBlock * 2);
  mixer.RenderFrames(out.data(), kBlock);
  mixer.Update();
  std::vector<std::uint32_t> turns(kPads, 0);
  std::int64_t spentNs = 0;
  std::int64_t blocks = 0;
  int strike = 0;
  for (auto _ : state) {
    for (int i = 0; i < 2; ++i, ++strike) {
      const int pair = (strike * 7) % (kPads / 2);
      int pad = 2 * pair;
      if (shaped) {
        // The silent one of the pair is struck; its choke partner falls silent.
        pad = sounding[pad] ? pad + 1 : pad;
        const int partner = pad ^ 1;
        mixer.MainChannel().Send({.kind = MixerCommand::Kind::Stop, .tag = tags[partner]}, nullptr);
        sounding[partner] = false;
        sounding[pad] = true;
      } else {
        mixer.MainChannel().Send({.kind = MixerCommand::Kind::Stop, .tag = tags[pad]}, nullptr);
      }
      start(pad, layers[pad][turns[pad]++ % layers[pad].size()]);
    }
    const std::int64_t begin = MonotonicNs();
    mixer.RenderOnAudioThread(out.data(), kBlock, mixer.NowNs());
    spentNs += MonotonicNs() - begin;
    ++blocks;
    state.PauseTiming();
    mixer.Update();
    state.ResumeTiming();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["voices"] = mixer.ActiveVoices();
  state.counters["block_us"] = static_cast<double>(spentNs) / static_cast<double>(blocks) / 1000.0;
}
BENCHMARK(BM_PadRollMix)->ArgNames({"shaped"})->Arg(0)->Arg(1)->MinTime(0.5);

// One second of a 44.1 kHz pad sound made ready for a 48 kHz mixer at a
// pitch: the single resampling pass, then the cut, pan and decay.
void BM_PreparePitchedSound(benchmark::State& state) {
  const auto sound = Sound(440);
  const ClipShape shape{.pitch = static_cast<double>(state.range(0)), .pan = 30, .startMs = 10, .decayMs = 600};
  for (auto _ : state) benchmark::DoNotOptimize(ClipShaper::Shape(sound, kRate, shape));
}
BENCHMARK(BM_PreparePitchedSound)
    ->ArgNames({"semitones"})
    ->Arg(0)
    ->Arg(7)
    ->Arg(-12)
    ->Arg(24)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dp
