// What the sound's last stages cost: the mix at the two common output rates,
// the master bus per block, and the one-time conversion of a clip.
#include <benchmark/benchmark.h>

#include "support/budget.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "services/audio/audio_clip.h"
#include "services/audio/clip_converter.h"
#include "services/audio/master_bus.h"
#include "services/audio/mixer.h"

namespace dp {
namespace {

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// About a second of a struck sound, mono, as the kits ship it.
std::vector<float> PadSound(int rate, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
  std::vector<float> samples(static_cast<std::size_t>(rate) + seed * 97);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = 0.01f * noise(random) * std::exp(-static_cast<float>(i) / static_cast<float>(rate) * 3.0f);
  return samples;
}

// 120 looping voices over the 30 pads of a kit of 44.1 kHz sounds, 256
// frames a block, master bus included, on a 44.1 kHz and a 48 kHz output side
// by side. The clips are handed over as the program does (converted once on
// the way in), so both should cost the same. The two mixers take turns in
// rounds, so a frequency change or a busy neighbour hits both alike; the
// counters are the medians over the rounds.
void BM_Mix120VoicesAt44And48kHz(benchmark::State& state) {
  constexpr int kBlock = 256;
  constexpr int kRounds = 31;
  constexpr int kBlocksPerRound = 200;
  std::vector<std::shared_ptr<const AudioClip>> kit;
  for (unsigned pad = 0; pad < 30; ++pad) kit.push_back(*AudioClip::FromSamples(PadSound(44100, pad), 1, 44100));
  struct Output {
    int rate;
    std::unique_ptr<Mixer> mixer;
    std::vector<double> blockNs;
  };
  std::vector<Output> outputs;
  std::vector<float> out(kBlock * 2);
  for (int rate : {44100, 48000}) {
    Output output{rate, std::make_unique<Mixer>(MixerConfig{.sampleRate = rate, .bufferFrames = kBlock}), {}};
    for (int voice = 0; voice < 120; ++voice)
      output.mixer->MainChannel().Send({.kind = MixerCommand::Kind::Start,
                                        .loop = true,
                                        .tag = std::uint64_t(voice % 30 + 1),
                                        .position = voice * 3331LL % 44100},
                                       kit[voice % 30]);
    output.mixer->RenderFrames(out.data(), kBlock);
    output.mixer->RenderFrames(out.data(), kBlock);
    if (output.mixer->ActiveVoices() != 120) state.SkipWithError("voices did not start");
    outputs.push_back(std::move(output));
  }
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      for (Output& output : outputs) {
        const std::int64_t begin = NowNs();
        for (int b = 0; b < kBlocksPerRound; ++b) {
          output.mixer->RenderOnAudioThread(out.data(), kBlock, output.mixer->NowNs());
          benchmark::DoNotOptimize(out.data());
        }
        output.blockNs.push_back(static_cast<double>(NowNs() - begin) / kBlocksPerRound);
      }
    }
  }
  const auto median = [](std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  };
  const double at44 = median(outputs[0].blockNs);
  const double at48 = median(outputs[1].blockNs);
  state.counters["ns_per_block_44100"] = at44;
  state.counters["ns_per_block_48000"] = at48;
  state.counters["ratio_48000_to_44100"] = at48 / at44;
  // Clips are converted once, so 48 kHz costs what its frames cost.
  bench::Budget(state, "ratio_48000_to_44100", 1.4);
  state.counters["ns_per_voice_frame_44100"] = at44 / (120.0 * kBlock);
  state.counters["ns_per_voice_frame_48000"] = at48 / (120.0 * kBlock);
}
BENCHMARK(BM_Mix120VoicesAt44And48kHz)->Iterations(1)->Unit(benchmark::kMillisecond);

// The master bus alone over one block, passing a quiet mix untouched or
// limiting a loud one.
void BM_MasterBusPerBlock(benchmark::State& state) {
  const int block = static_cast<int>(state.range(0));
  const bool isLimiting = state.range(1) != 0;
  MasterBus bus(48000);
  std::mt19937 random(7);
  std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
  const float level = isLimiting ? 2.5f : 0.5f;
  std::vector<float> source(static_cast<std::size_t>(block) * 2 * 64);
  for (float& s : source) s = level * noise(random);
  std::vector<float> out(static_cast<std::size_t>(block) * 2);
  std::size_t at = 0;
  for (auto _ : state) {
    std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(at), out.size(), out.begin());
    at = (at + out.size()) % source.size();
    bus.ProcessOnAudioThread(out.data(), block);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["frames"] = block;
  // A block's share of its own duration stays tiny: 5 % of 44.1 kHz time.
  bench::TimeBudget(state, 0.05 * 1e3 * block / 44100);
  state.counters["seconds_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * block,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MasterBusPerBlock)->ArgNames({"block", "limiting"})->ArgsProduct({{64, 256, 1024}, {0, 1}});

// Converting one second of sound to another rate, once, as a clip is loaded.
void BM_ClipConversion(benchmark::State& state) {
  const int from = static_cast<int>(state.range(0));
  const int to = static_cast<int>(state.range(1));
  const int channels = static_cast<int>(state.range(2));
  std::vector<float> second = PadSound(from * channels, 1);
  second.resize(static_cast<std::size_t>(from) * channels);
  for (auto _ : state) {
    auto converted = ClipConverter::Convert(second.data(), from, channels, from, to);
    benchmark::DoNotOptimize(converted);
  }
  state.counters["ms_per_second_of_sound"] = benchmark::Counter(
      static_cast<double>(state.iterations()) / 1e3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  bench::TimeBudget(state, 20);
}
BENCHMARK(BM_ClipConversion)
    ->ArgNames({"from", "to", "channels"})
    ->Args({44100, 48000, 1})
    ->Args({44100, 48000, 2})
    ->Args({48000, 44100, 2})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dp
