// The road from a finger to the sound, measured against the real mixer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "services/audio/audio_clip.h"
#include "services/audio/mixer.h"

namespace dp {
namespace {

constexpr int kRate = 48000;

std::int64_t MonotonicNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::shared_ptr<const AudioClip> MakeClip(std::int64_t frames, int channels, int rate, float value) {
  std::vector<float> samples(static_cast<std::size_t>(frames) * channels);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = value * static_cast<float>((i % 97) + 1) / 97.0f;
  return *AudioClip::FromSamples(std::move(samples), channels, rate);
}

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size()))) - 1;
  return values[std::min(index, values.size() - 1)];
}

// Taps at random times on a simulated device: callbacks one period apart, each
// stamped a little late (up to kJitterNs, as a woken thread is), the device
// heard kLatencyNs after the stamp. The error is where the click lands minus
// (event time + fixed delay), in samples.
void BM_TapToSoundDelay(benchmark::State& state) {
  const int block = static_cast<int>(state.range(0));
  const bool atNextBuffer = state.range(1) != 0;
  constexpr int kEvents = 10000;
  constexpr std::int64_t kLatencyNs = 3'000'000;
  constexpr std::int64_t kJitterNs = 10'000;
  const double nsPerSample = 1e9 / kRate;

  for (auto _ : state) {
    Mixer mixer({.sampleRate = kRate, .bufferFrames = block, .startAtNextBuffer = atNextBuffer});
    std::int64_t now = 0;
    mixer.SetClock([&] { return now; });
    auto click = AudioClip::FromSamples({1.0f}, 1, kRate).value();
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> within(0.0, 1.0);
    std::uniform_int_distribution<std::int64_t> jitter(0, kJitterNs);

    // Event i arrives somewhere in the first three periods of its own four, so each
    // click is told apart from the next.
    std::vector<std::int64_t> eventNs(kEvents);
    for (int i = 0; i < kEvents; ++i)
      eventNs[i] = kLatencyNs + std::llround((4.0 + 4.0 * i + 3.0 * within(random)) * block * nsPerSample);

    std::vector<float> out(static_cast<std::size_t>(block) * 2);
    std::vector<double> errors;
    errors.reserve(kEvents);
    int sent = 0;
    int heard = 0;
    while (heard < kEvents) {
      const std::int64_t blockStart = mixer.RenderedFrames();
      const std::int64_t callbackNs = kLatencyNs + std::llround(blockStart * nsPerSample) + jitter(random);
      // Everything the program received before this callback is in the ring.
      while (sent < kEvents && eventNs[sent] < callbackNs) {
        MixerCommand start{.kind = MixerCommand::Kind::Start, .tag = 1};
        mixer.MainChannel().Send(start, click, eventNs[sent]);
        ++sent;
      }
      now = callbackNs;
      mixer.RenderOnAudioThread(out.data(), block, callbackNs);
      for (int i = 0; i < block && heard < kEvents; ++i) {
        if (out[2 * i] == 0.0f) continue;
        const double wanted = (static_cast<double>(eventNs[heard] - kLatencyNs)) / nsPerSample + block;
        errors.push_back(static_cast<double>(blockStart + i) - std::round(wanted));
        ++heard;
      }
      mixer.MainChannel().Collect();
    }
    std::vector<double> absolute(errors.size());
    std::transform(errors.begin(), errors.end(), absolute.begin(), [](double e) { return std::abs(e); });
    state.counters["max_abs_err_samples"] = *std::max_element(absolute.begin(), absolute.end());
    state.counters["p99_abs_err_samples"] = Percentile(absolute, 0.99);
    state.counters["min_err_samples"] = *std::min_element(errors.begin(), errors.end());
    state.counters["max_err_samples"] = *std::max_element(errors.begin(), errors.end());
    state.counters["fixed_delay_frames"] = mixer.fixedDelayFrames();
    state.counters["period_frames"] = block;
  }
}
BENCHMARK(BM_TapToSoundDelay)
    ->ArgNames({"buffer", "next_buffer"})
    ->ArgsProduct({{64, 128, 256, 512, 1024}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// An input thread posts taps straight into its own ring while the main loop
// crawls at 20 frames per second; the audio thread drains every callback. The
// wait is measured by the mixer: callback start minus the tap's time. With
// through_frame_loop the taps go through the main loop instead, as they would
// if input were read once per frame.
void BM_InputToAudioThread(benchmark::State& state) {
  const int block = static_cast<int>(state.range(0));
  const bool throughFrameLoop = state.range(1) != 0;
  const auto period = std::chrono::nanoseconds(static_cast<std::int64_t>(1e9 * block / kRate));
  constexpr auto kRun = std::chrono::milliseconds(1500);
  constexpr auto kFrame = std::chrono::milliseconds(50);

  for (auto _ : state) {
    Mixer mixer({.sampleRate = kRate, .bufferFrames = block});
    mixer.SetClock(MonotonicNs);
    MixerChannel* input = mixer.OpenChannel();
    auto clip = MakeClip(480, 1, kRate, 0.1f);
    std::atomic<bool> isRunning{true};

    std::thread audio([&] {
      std::vector<float> out(static_cast<std::size_t>(block) * 2);
      auto next = std::chrono::steady_clock::now();
      while (isRunning.load()) {
        next += period;
        std::this_thread::sleep_until(next);
        mixer.RenderOnAudioThread(out.data(), block, MonotonicNs());
      }
    });

    std::mutex pendingMutex;
    std::vector<std::int64_t> pending;  // taps waiting for the next frame
    std::thread tapper([&] {
      std::mt19937 random(7);
      std::uniform_int_distribution<int> gapUs(500, 4000);
      while (isRunning.load()) {
        std::this_thread::sleep_for(std::chrono::microseconds(gapUs(random)));
        const std::int64_t at = MonotonicNs();
        if (throughFrameLoop) {
          std::lock_guard lock(pendingMutex);
          pending.push_back(at);
        } else {
          input->Send(MixerCommand{.kind = MixerCommand::Kind::Start, .tag = 2}, clip, at);
          input->Collect();
        }
      }
    });

    const auto end = std::chrono::steady_clock::now() + kRun;
    while (std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(kFrame);
      std::vector<std::int64_t> taps;
      {
        std::lock_guard lock(pendingMutex);
        taps.swap(pending);
      }
      for (std::int64_t at : taps) mixer.MainChannel().Send({.kind = MixerCommand::Kind::Start, .tag = 1}, clip, at);
      mixer.Update();
    }
    isRunning = false;
    tapper.join();
    audio.join();

    const CommandWaitStats waits = mixer.CommandWaits();
    state.counters["taps"] = static_cast<double>(waits.count);
    state.counters["p50_ms"] = waits.PercentileNs(0.50) / 1e6;
    state.counters["p99_ms"] = waits.PercentileNs(0.99) / 1e6;
    state.counters["max_ms"] = waits.maxNs / 1e6;
    state.counters["period_ms"] = 1e3 * block / kRate;
  }
}
BENCHMARK(BM_InputToAudioThread)
    ->ArgNames({"buffer", "through_frame_loop"})
    ->Args({32, 0})
    ->Args({64, 0})
    ->Args({256, 0})
    ->Args({32, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// 30 pads × 4 overlapping voices in one 128-frame block. Pad files are mono
// 44.1 kHz, so on a 48 kHz device every voice resamples: the worst common case.
void BM_CallbackBudget(benchmark::State& state) {
  constexpr int kBlock = 128;
  Mixer mixer({.sampleRate = kRate, .bufferFrames = kBlock});
  std::vector<std::shared_ptr<const AudioClip>> clips;
  for (int pad = 0; pad < 30; ++pad) clips.push_back(MakeClip(44100, 1, 44100, 0.01f));
  for (int voice = 0; voice < 120; ++voice)
    mixer.MainChannel().Send({.kind = MixerCommand::Kind::Start, .loop = true, .tag = std::uint64_t(voice % 30)},
                             clips[voice % 30]);
  std::vector<float> out(kBlock * 2);
  mixer.RenderFrames(out.data(), kBlock);
  if (mixer.ActiveVoices() != 120) state.SkipWithError("voices did not start");
  std::int64_t spentNs = 0;
  std::int64_t blocks = 0;
  for (auto _ : state) {
    const std::int64_t begin = MonotonicNs();
    mixer.RenderOnAudioThread(out.data(), kBlock, mixer.NowNs());
    spentNs += MonotonicNs() - begin;
    ++blocks;
    benchmark::DoNotOptimize(out.data());
  }
  const double blockNs = 1e9 * kBlock / kRate;
  state.counters["voices"] = mixer.ActiveVoices();
  state.counters["budget_percent"] = 100.0 * static_cast<double>(spentNs) / static_cast<double>(blocks) / blockNs;
}
BENCHMARK(BM_CallbackBudget)->MinTime(0.5);

// A plain voice (stereo clip at the output rate) against copying the same
// sample bytes from the same places. The voices play a kit of 30 half-second
// pad sounds, each voice at its own place in its clip. The per-voice cost is
// the block's cost above an empty mixer, divided by the voices.
// Per clip length: voices → per-voice ns and voice/copy ratio, for the flatness counters.
std::map<std::int64_t, std::map<int, std::pair<double, double>>> perVoice;

void BM_MixerEfficiency(benchmark::State& state) {
  constexpr int kBlock = 128;
  constexpr int kBlocks = 4000;
  const int voices = static_cast<int>(state.range(0));
  const std::int64_t clipFrames = state.range(1);
  std::vector<std::shared_ptr<const AudioClip>> clips;
  for (int i = 0; i < 30; ++i) clips.push_back(MakeClip(clipFrames, 2, kRate, 0.001f));
  const std::int64_t frames = clips[0]->frames();
  std::vector<std::int64_t> positions(voices);
  for (int i = 0; i < voices; ++i) positions[i] = (i * 7919LL) % frames;
  std::vector<float> out(kBlock * 2);

  Mixer empty({.sampleRate = kRate, .bufferFrames = kBlock});
  Mixer mixer({.sampleRate = kRate, .bufferFrames = kBlock});
  for (int i = 0; i < voices; ++i)
    mixer.MainChannel().Send({.kind = MixerCommand::Kind::Start, .loop = true, .tag = 1, .position = positions[i]},
                             clips[i % 30]);
  mixer.RenderFrames(out.data(), kBlock);

  double mixNs = 0;
  double emptyNs = 0;
  double copyNs = 0;
  for (auto _ : state) {
    std::int64_t begin = MonotonicNs();
    for (int b = 0; b < kBlocks; ++b) {
      empty.RenderOnAudioThread(out.data(), kBlock, empty.NowNs());
      benchmark::DoNotOptimize(out.data());
    }
    emptyNs = static_cast<double>(MonotonicNs() - begin) / kBlocks;

    begin = MonotonicNs();
    for (int b = 0; b < kBlocks; ++b) {
      mixer.RenderOnAudioThread(out.data(), kBlock, mixer.NowNs());
      benchmark::DoNotOptimize(out.data());
    }
    mixNs = static_cast<double>(MonotonicNs() - begin) / kBlocks;

    // The baseline walks the clips the same way: each block reads the next
    // 128 frames of every voice's clip, wrapping at its end.
    begin = MonotonicNs();
    for (int b = 0; b < kBlocks; ++b) {
      for (int i = 0; i < voices; ++i) {
        const float* data = clips[i % 30]->data();
        std::int64_t& position = positions[i];
        const std::int64_t chunk = std::min<std::int64_t>(kBlock, frames - position);
        std::memcpy(out.data(), data + position * 2, static_cast<std::size_t>(chunk) * 2 * sizeof(float));
        if (chunk < kBlock)
          std::memcpy(out.data() + chunk * 2, data, static_cast<std::size_t>(kBlock - chunk) * 2 * sizeof(float));
        position = (position + kBlock) % frames;
        benchmark::DoNotOptimize(out.data());
      }
    }
    copyNs = static_cast<double>(MonotonicNs() - begin) / kBlocks;
  }
  const double voiceNs = (mixNs - emptyNs) / voices;
  const double copyVoiceNs = copyNs / voices;
  auto& series = perVoice[clipFrames];
  series[voices] = {voiceNs, voiceNs / copyVoiceNs};
  state.counters["block_fixed_ns"] = emptyNs;
  state.counters["voice_ns"] = voiceNs;
  state.counters["copy_ns"] = copyVoiceNs;
  state.counters["ratio_to_copy"] = voiceNs / copyVoiceNs;
  // Max over min so far in this series (the 256-voice row covers 1..256).
  double lowNs = 1e300, highNs = 0, lowRatio = 1e300, highRatio = 0;
  for (const auto& [n, value] : series) {
    lowNs = std::min(lowNs, value.first);
    highNs = std::max(highNs, value.first);
    lowRatio = std::min(lowRatio, value.second);
    highRatio = std::max(highRatio, value.second);
  }
  state.counters["flatness"] = highNs / lowNs;
  state.counters["flatness_vs_copy"] = highRatio / lowRatio;
}
// Half-second pads (the kit's sounds outgrow the caches at many voices) and
// 2048-frame ones (everything stays in cache: the mixer's own scaling).
BENCHMARK(BM_MixerEfficiency)
    ->ArgNames({"voices", "clip_frames"})
    ->ArgsProduct({{1, 4, 16, 64, 120, 256}, {kRate / 2, 2048}})
    ->Iterations(3);

}  // namespace
}  // namespace dp
