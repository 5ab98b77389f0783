// What the shaping of pads costs: a 30-pad roll of shaped sounds (pitched,
// panned, cut, in velocity layers, hats choking each other) against the same
// roll of plain sounds, on the real mixer; and the preparation of one pitched
// sound, which happens once as a kit loads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "services/audio/audio_clip.h"
#include "services/audio/clip_shaper.h"
#include "services/audio/mixer.h"
#include "support/budget.h"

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

// One roll on its own real mixer. Plain: pads mono at the output's rate.
// Shaped: every pad pitched (-12 … +12), panned (so stereo), cut and
// decayed, two layers each, pads in choke pairs. Both keep 120 looping
// voices, eight on each of 15 sounding pads, and strike two pads a block
// with the same churn: the plain roll retriggers a pad (its eight voices
// stop, eight start), the shaped one strikes the silent one of a pair, which
// cuts the sounding one and starts its next layer in turn.
class Roll {
 public:
  explicit Roll(bool shaped) : shaped_(shaped), mixer_({.sampleRate = kRate, .bufferFrames = kBlock}) {
    layers_.resize(kPads);
    for (int pad = 0; pad < kPads; ++pad) {
      for (int layer = 0; layer < (shaped ? 2 : 1); ++layer) {
        const ClipShape shape = shaped ? ClipShape{.pitch = -12.0 + pad * 24.0 / kPads,
                                                   .pan = -90 + 6 * pad,
                                                   .startMs = 5,
                                                   .endMs = 900,
                                                   .decayMs = 700}
                                       : ClipShape{};
        layers_[pad].push_back(*ClipShaper::Shape(Sound(200 + 20 * pad + 7 * layer), kRate, shape));
      }
    }
    tags_.resize(kPads);
    for (auto& tag : tags_) tag = mixer_.NewTag();
    sounding_.assign(kPads, false);
    turns_.assign(kPads, 0);
    for (int pad = 0; pad < kPads; pad += 2) {
      Start(pad, layers_[pad][0]);
      sounding_[pad] = true;
    }
    out_.resize(kBlock * 2);
    mixer_.RenderFrames(out_.data(), kBlock);
    mixer_.Update();
  }

  // Two strikes, then one block rendered as the audio thread renders it; the
  // render's own time in nanoseconds.
  std::int64_t Block() {
    for (int i = 0; i < 2; ++i, ++strike_) {
      const int pair = (strike_ * 7) % (kPads / 2);
      int pad = 2 * pair;
      if (shaped_) {
        // The silent one of the pair is struck; its choke partner falls silent.
        pad = sounding_[pad] ? pad + 1 : pad;
        const int partner = pad ^ 1;
        mixer_.MainChannel().Send({.kind = MixerCommand::Kind::Stop, .tag = tags_[partner]}, nullptr);
        sounding_[partner] = false;
        sounding_[pad] = true;
      } else {
        mixer_.MainChannel().Send({.kind = MixerCommand::Kind::Stop, .tag = tags_[pad]}, nullptr);
      }
      Start(pad, layers_[pad][turns_[pad]++ % layers_[pad].size()]);
    }
    const std::int64_t begin = MonotonicNs();
    mixer_.RenderOnAudioThread(out_.data(), kBlock, mixer_.NowNs());
    const std::int64_t spent = MonotonicNs() - begin;
    benchmark::DoNotOptimize(out_.data());
    mixer_.Update();
    return spent;
  }

  int Voices() const { return mixer_.ActiveVoices(); }

 private:
  static constexpr int kPerPad = kVoices / (kPads / 2);

  void Start(int pad, const std::shared_ptr<const AudioClip>& clip) {
    for (int v = 0; v < kPerPad; ++v)
      mixer_.MainChannel().Send({.kind = MixerCommand::Kind::Start, .loop = true, .tag = tags_[pad]}, clip);
  }

  bool shaped_;
  Mixer mixer_;
  std::vector<std::vector<std::shared_ptr<const AudioClip>>> layers_;
  std::vector<std::uint64_t> tags_;
  std::vector<bool> sounding_;
  std::vector<std::uint32_t> turns_;
  std::vector<float> out_;
  int strike_ = 0;
};

// range(0) = 0: the plain roll, 1: the shaped one, each on its own.
void BM_PadRollMix(benchmark::State& state) {
  Roll roll(state.range(0) != 0);
  std::int64_t spentNs = 0;
  std::int64_t blocks = 0;
  for (auto _ : state) {
    spentNs += roll.Block();
    ++blocks;
  }
  state.counters["voices"] = roll.Voices();
  state.counters["block_us"] = static_cast<double>(spentNs) / static_cast<double>(blocks) / 1000.0;
}
BENCHMARK(BM_PadRollMix)->ArgNames({"shaped"})->Arg(0)->Arg(1)->MinTime(0.5);

// The shaped roll's cost per block beside the plain one's, the two taking
// turns block by block so that both see the same machine: held to 1.5 times.
void BM_PadRollShapedOverPlain(benchmark::State& state) {
  Roll plain(false);
  Roll shaped(true);
  std::int64_t plainNs = 0;
  std::int64_t shapedNs = 0;
  for (auto _ : state) {
    plainNs += plain.Block();
    shapedNs += shaped.Block();
  }
  // Besides the 120, the voices a strike stopped are still fading out.
  if (plain.Voices() < kVoices || shaped.Voices() < kVoices)
    bench::Wrong(state, "the rolls hold " + std::to_string(plain.Voices()) + " and " + std::to_string(shaped.Voices()) +
                            " voices, fewer than " + std::to_string(kVoices));
  state.counters["voices"] = shaped.Voices();
  state.counters["plain_us"] = static_cast<double>(plainNs) / static_cast<double>(state.iterations()) / 1000.0;
  state.counters["shaped_us"] = static_cast<double>(shapedNs) / static_cast<double>(state.iterations()) / 1000.0;
  state.counters["shaped_over_plain"] =
      static_cast<double>(shapedNs) / static_cast<double>(std::max<std::int64_t>(plainNs, 1));
  bench::Budget(state, "shaped_over_plain", 1.5);
}
BENCHMARK(BM_PadRollShapedOverPlain)->MinTime(0.5);

// One second of a 44.1 kHz pad sound made ready for a 48 kHz mixer at a
// pitch: the single resampling pass, then the cut, pan and decay. Held to
// 5 ms (under half a millisecond here), so a kit of thirty pitched pads is
// ready well within the time its sounds take to decode.
void BM_PreparePitchedSound(benchmark::State& state) {
  const auto sound = Sound(440);
  const ClipShape shape{.pitch = static_cast<double>(state.range(0)), .pan = 30, .startMs = 10, .decayMs = 600};
  for (auto _ : state) benchmark::DoNotOptimize(ClipShaper::Shape(sound, kRate, shape));
  bench::TimeBudget(state, 5);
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
