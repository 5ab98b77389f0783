// The road from a finger to the sound, measured against the real mixer.
#include <benchmark/benchmark.h>
#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "services/audio/audio_clip.h"
#include "services/audio/clip_converter.h"
#include "services/audio/mixer.h"
#include "support/budget.h"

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
// stamped late by a random wake-up delay of up to jitter_us (a callback thread
// is woken 0.5 ms late on a quiet desktop and 2 ms late on a busy one), the
// device heard kLatencyNs after the stamp. The error is where the click lands minus
// (event time + fixed delay), in samples. Clicks that start at the next buffer
// can land two on one sample: a sample holds as many clicks as its level
// says, and the run ends once the last click is due, whatever was heard.
void BM_TapToSoundDelay(benchmark::State& state) {
  const int block = static_cast<int>(state.range(0));
  const bool atNextBuffer = state.range(1) != 0;
  const std::int64_t jitterNs = state.range(2) * 1000;
  constexpr int kEvents = 10000;
  constexpr std::int64_t kLatencyNs = 3'000'000;
  const double nsPerSample = 1e9 / kRate;

  for (auto _ : state) {
    Mixer mixer({.sampleRate = kRate, .bufferFrames = block, .startAtNextBuffer = atNextBuffer});
    std::int64_t now = 0;
    mixer.SetClock([&] { return now; });
    // Well below the master bus's ceiling, so clicks on one sample add up exactly.
    constexpr float kClick = 0.125f;
    auto click = AudioClip::FromSamples({kClick}, 1, kRate).value();
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> within(0.0, 1.0);
    std::uniform_int_distribution<std::int64_t> jitter(0, jitterNs);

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
    const std::int64_t lastDue =
        std::llround((eventNs.back() - kLatencyNs) / nsPerSample) + mixer.fixedDelayFrames() + 2 * block;
    while (heard < kEvents && mixer.RenderedFrames() <= lastDue) {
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
        for (long clicks = std::lround(out[2 * i] / kClick); clicks > 0 && heard < kEvents; --clicks) {
          const double wanted =
              (static_cast<double>(eventNs[heard] - kLatencyNs)) / nsPerSample + mixer.fixedDelayFrames();
          errors.push_back(static_cast<double>(blockStart + i) - std::round(wanted));
          ++heard;
        }
      }
      mixer.MainChannel().Collect();
    }
    if (heard < kEvents) bench::Wrong(state, std::to_string(kEvents - heard) + " clicks never sounded");
    if (errors.empty()) errors.push_back(0);
    std::vector<double> absolute(errors.size());
    std::transform(errors.begin(), errors.end(), absolute.begin(), [](double e) { return std::abs(e); });
    state.counters["clicks_unheard"] = kEvents - heard;
    state.counters["max_abs_err_samples"] = *std::max_element(absolute.begin(), absolute.end());
    state.counters["p99_abs_err_samples"] = Percentile(absolute, 0.99);
    state.counters["min_err_samples"] = *std::min_element(errors.begin(), errors.end());
    state.counters["max_err_samples"] = *std::max_element(errors.begin(), errors.end());
    state.counters["fixed_delay_frames"] = mixer.fixedDelayFrames();
    state.counters["period_frames"] = block;
    state.counters["p99_abs_err_ms"] = Percentile(absolute, 0.99) * 1e3 / kRate;
    // The device clock is read from late callbacks, so a click may land as
    // much as the wake-up lateness early or late; at the next buffer it may
    // also be up to one buffer off.
    const double lateSamples = static_cast<double>(jitterNs) / nsPerSample + 1;
    bench::Budget(state, "max_err_samples", atNextBuffer ? block + lateSamples : lateSamples);
    bench::Floor(state, "min_err_samples", atNextBuffer ? -block - lateSamples : -lateSamples);
  }
}
BENCHMARK(BM_TapToSoundDelay)
    ->ArgNames({"buffer", "next_buffer", "jitter_us"})
    ->ArgsProduct({{64, 128, 256, 512, 1024}, {0, 1}, {10, 500, 2000}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A model of the program's input road, not the program (bench/app measures
// that): an input thread posts taps straight into its own ring while the main loop
// crawls at 20 frames per second; a simulated device renders one period at a
// time (woken by the scheduler, so its stamps are late by the wake-up jitter).
// With through_frame_loop the taps go through the main loop instead, as they
// would if input were read once per frame. Counters:
//   event_to_ring_*: input event → its command in the ring the callback reads
//     (what the frame loop must not delay);
//   event_to_callback_*: input event → taken by the next callback, measured by
//     the mixer; bounded below by the callback period, whatever the input path;
//   onset_err_*: the sample where the tap's voice begins minus the sample heard
//     at event time plus the fixed delay, on the device's true clock; this is
//     what says timing does not hang on when the callback runs.
void BM_ModelInputToAudioThread(benchmark::State& state) {
  const int block = static_cast<int>(state.range(0));
  const bool throughFrameLoop = state.range(1) != 0;
  const double nsPerSample = 1e9 / kRate;
  const auto period = std::chrono::nanoseconds(std::llround(block * nsPerSample));
  constexpr auto kRun = std::chrono::milliseconds(1500);
  constexpr auto kFrame = std::chrono::milliseconds(50);

  for (auto _ : state) {
    Mixer mixer({.sampleRate = kRate, .bufferFrames = block});
    mixer.SetClock(MonotonicNs);
    MixerChannel* input = mixer.OpenChannel();
    auto click = AudioClip::FromSamples({1.0f}, 1, kRate).value();
    std::atomic<bool> isTapping{true};
    std::atomic<bool> isRunning{true};

    // The device's true clock: sample s is due at originNs + s * nsPerSample.
    const auto origin = std::chrono::steady_clock::now() + std::chrono::milliseconds(5);
    const std::int64_t originNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(origin.time_since_epoch()).count();
    std::vector<std::int64_t> onsets;
    onsets.reserve(100000);
    // Per callback: when it began and how many starts it had taken by then, so
    // each tap's wait is known exactly, not to a histogram's bucket.
    std::vector<std::pair<std::int64_t, std::int64_t>> taken;
    taken.reserve(1 << 20);
    std::thread audio([&] {
      std::vector<float> out(static_cast<std::size_t>(block) * 2);
      auto next = origin;
      while (isRunning.load()) {
        std::this_thread::sleep_until(next);
        next += period;
        const std::int64_t blockStart = mixer.RenderedFrames();
        const std::int64_t callbackNs = MonotonicNs();
        mixer.RenderOnAudioThread(out.data(), block, callbackNs);
        if (taken.size() < taken.capacity()) taken.emplace_back(callbackNs, mixer.CommandWaits().count);
        for (int i = 0; i < block; ++i)
          if (out[2 * i] != 0.0f && onsets.size() < onsets.capacity()) onsets.push_back(blockStart + i);
      }
    });

    std::mutex pendingMutex;
    std::vector<std::int64_t> pending;  // taps waiting for the next frame
    std::vector<std::int64_t> eventNs;  // every tap, in order
    std::vector<double> toRingNs;
    std::thread tapper([&] {
      std::mt19937 random(7);
      std::uniform_int_distribution<int> gapUs(500, 4000);
      std::this_thread::sleep_until(origin + std::chrono::milliseconds(20));  // the device clock has settled
      while (isTapping.load()) {
        std::this_thread::sleep_for(std::chrono::microseconds(gapUs(random)));
        const std::int64_t at = MonotonicNs();
        eventNs.push_back(at);
        if (throughFrameLoop) {
          std::lock_guard lock(pendingMutex);
          pending.push_back(at);
        } else {
          input->Send(MixerCommand{.kind = MixerCommand::Kind::Start, .tag = 2}, click, at);
          toRingNs.push_back(static_cast<double>(MonotonicNs() - at));
          input->Collect();
        }
      }
    });

    std::vector<double> frameToRingNs;
    const auto end = std::chrono::steady_clock::now() + kRun;
    while (std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(kFrame);
      std::vector<std::int64_t> taps;
      {
        std::lock_guard lock(pendingMutex);
        taps.swap(pending);
      }
      for (std::int64_t at : taps) {
        mixer.MainChannel().Send({.kind = MixerCommand::Kind::Start, .tag = 1}, click, at);
        frameToRingNs.push_back(static_cast<double>(MonotonicNs() - at));
      }
      mixer.Update();
    }
    isTapping = false;
    tapper.join();
    {
      std::lock_guard lock(pendingMutex);
      for (std::int64_t at : pending) {
        mixer.MainChannel().Send({.kind = MixerCommand::Kind::Start, .tag = 1}, click, at);
        frameToRingNs.push_back(static_cast<double>(MonotonicNs() - at));
      }
    }
    // Let the last taps sound before the device stops.
    std::this_thread::sleep_for(kFrame);
    isRunning = false;
    audio.join();

    const std::vector<double>& ring = throughFrameLoop ? frameToRingNs : toRingNs;
    state.counters["taps"] = static_cast<double>(eventNs.size());
    state.counters["event_to_ring_p50_us"] = Percentile(ring, 0.50) / 1e3;
    state.counters["event_to_ring_p99_us"] = Percentile(ring, 0.99) / 1e3;
    state.counters["event_to_ring_max_us"] = ring.empty() ? 0 : *std::max_element(ring.begin(), ring.end()) / 1e3;
    std::vector<double> waits;
    std::int64_t before = 0;
    for (const auto& [callbackNs, count] : taken) {
      for (std::int64_t i = before; i < count && i < static_cast<std::int64_t>(eventNs.size()); ++i)
        waits.push_back(static_cast<double>(callbackNs - eventNs[static_cast<std::size_t>(i)]));
      before = count;
    }
    state.counters["event_to_callback_p50_ms"] = Percentile(waits, 0.50) / 1e6;
    state.counters["event_to_callback_p99_ms"] = Percentile(waits, 0.99) / 1e6;
    state.counters["event_to_callback_max_ms"] =
        waits.empty() ? 0 : *std::max_element(waits.begin(), waits.end()) / 1e6;
    state.counters["period_ms"] = 1e3 * block / kRate;
    bench::Budget(state, "event_to_ring_p99_us", throughFrameLoop ? 60'000 : 1'000);
    // Taps of one frame collide on one sample when they go through the frame
    // loop, so onsets are told apart, and matched to taps in order, only on the
    // direct road.
    if (!throughFrameLoop) {
      std::vector<double> errors;
      const std::size_t matched = std::min(onsets.size(), eventNs.size());
      for (std::size_t i = 0; i < matched; ++i) {
        const double wanted =
            std::round(static_cast<double>(eventNs[i] - originNs) / nsPerSample) + mixer.fixedDelayFrames();
        errors.push_back(static_cast<double>(onsets[i]) - wanted);
      }
      std::vector<double> absolute(errors.size());
      std::transform(errors.begin(), errors.end(), absolute.begin(), [](double e) { return std::abs(e); });
      state.counters["onsets_unmatched"] = std::abs(static_cast<double>(onsets.size()) - eventNs.size());
      state.counters["onset_abs_err_p99_samples"] = Percentile(absolute, 0.99);
      state.counters["onset_err_min_samples"] = errors.empty() ? 0 : *std::min_element(errors.begin(), errors.end());
      state.counters["onset_err_max_samples"] = errors.empty() ? 0 : *std::max_element(errors.begin(), errors.end());
      // The spread is the jitter a listener could hear; a constant offset is
      // the device thread's least wake-up lateness, which no stamp can see.
      state.counters["onset_err_spread_samples"] =
          state.counters["onset_err_max_samples"] - state.counters["onset_err_min_samples"];
    }
  }
}
BENCHMARK(BM_ModelInputToAudioThread)
    ->ArgNames({"buffer", "through_frame_loop"})
    ->Args({32, 0})
    ->Args({64, 0})
    ->Args({256, 0})
    ->Args({1024, 0})
    ->Args({256, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// 30 pads × 4 overlapping voices in one 128-frame block. Pad files are mono
// 44.1 kHz; on a 48 kHz device they are converted once as they are handed
// over, so the voices mix as plainly as at 44.1 kHz.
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
  // 120 voices take a small share of the callback's time.
  bench::Budget(state, "budget_percent", 10);
}
BENCHMARK(BM_CallbackBudget)->MinTime(0.5);

// What one voice costs in a block, as a player meets it: a kit of 30 distinct
// pad clips of about a second (11 MB of samples at the output rate: more than
// a core's caches), each voice reading its own clip at its own place. Between
// callbacks the rest of the program runs, so the lines each voice reads next
// are flushed from the caches before every block: the data comes from memory
// whether one voice sounds or 256 (left in cache, one voice would sit in L2
// and look cheaper than it ever is in the program). The per-voice cost is a
// block's cost above an empty mixer's, divided by the voices, the median over
// rounds that take the voice counts in turn (so a frequency change or a noisy
// neighbour hits them all alike). resampled: mono 44.1 kHz pads on a 48 kHz
// device, as the kits ship, converted once as a loader does; otherwise stereo
// at the output rate.
void BM_PerVoiceCost(benchmark::State& state) {
  constexpr int kBlock = 128;
  constexpr int kRounds = 15;
  constexpr int kBlocksPerRound = 150;
  const bool resampled = state.range(0) != 0;
  const int clipRate = resampled ? 44100 : kRate;
  const int channels = resampled ? 1 : 2;
  constexpr std::array<int, 5> kCounts = {1, 4, 16, 64, 256};

  std::vector<std::shared_ptr<const AudioClip>> kit;
  for (int i = 0; i < 30; ++i)
    kit.push_back(ClipConverter::ToRate(MakeClip(clipRate + 97 * i, channels, clipRate, 0.001f), kRate).value());

  struct Case {
    std::unique_ptr<Mixer> mixer;
    std::vector<std::uint32_t> slots;  // where each voice reports its place
    std::vector<const AudioClip*> clips;
    std::vector<double> voiceNs;  // per round
  };
  std::vector<float> out(kBlock * 2);
  Mixer empty({.sampleRate = kRate, .bufferFrames = kBlock});
  std::vector<Case> cases;
  for (int voices : kCounts) {
    Case c;
    c.mixer = std::make_unique<Mixer>(MixerConfig{.sampleRate = kRate, .bufferFrames = kBlock});
    for (int i = 0; i < voices; ++i) {
      const auto& clip = kit[i % 30];
      const std::uint32_t slot = c.mixer->AcquirePositionSlot();
      c.mixer->MainChannel().Send({.kind = MixerCommand::Kind::Start,
                                   .loop = true,
                                   .primary = true,
                                   .tag = std::uint64_t(i + 1),
                                   .position = (i * 7919LL) % clip->frames(),
                                   .positionSlot = slot},
                                  clip);
      c.slots.push_back(slot);
      c.clips.push_back(clip.get());
    }
    c.mixer->RenderFrames(out.data(), kBlock);  // the voices wait out the fixed delay
    c.mixer->RenderFrames(out.data(), kBlock);
    if (c.mixer->ActiveVoices() != voices) state.SkipWithError("voices did not start");
    cases.push_back(std::move(c));
  }

  // The clip frames a voice reads in the next block, flushed from every cache.
  const std::int64_t reach = kBlock + 2;
  const auto flush = [&](Case& c) {
    for (std::size_t v = 0; v < c.slots.size(); ++v) {
      const AudioClip& clip = *c.clips[v];
      const std::int64_t from = Mixer::FrameOf(c.mixer->ReadPositionSlot(c.slots[v]));
      for (std::int64_t f = from; f < from + reach; f += 64 / (4 * channels)) {
        const float* line = clip.data() + (f % clip.frames()) * channels;
        _mm_clflush(line);
      }
      _mm_clflush(clip.data() + ((from + reach - 1) % clip.frames()) * channels);
    }
    _mm_mfence();
  };
  const auto timeBlocks = [&](Mixer& mixer, Case* c) {
    std::int64_t spent = 0;
    for (int b = 0; b < kBlocksPerRound; ++b) {
      if (c) flush(*c);
      const std::int64_t begin = MonotonicNs();
      mixer.RenderOnAudioThread(out.data(), kBlock, mixer.NowNs());
      spent += MonotonicNs() - begin;
      benchmark::DoNotOptimize(out.data());
    }
    return static_cast<double>(spent) / kBlocksPerRound;
  };

  std::vector<double> emptyNs;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      const double fixedNs = timeBlocks(empty, nullptr);
      emptyNs.push_back(fixedNs);
      for (std::size_t i = 0; i < cases.size(); ++i)
        cases[i].voiceNs.push_back((timeBlocks(*cases[i].mixer, &cases[i]) - fixedNs) / kCounts[i]);
    }
  }
  double low = 1e300, high = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const double median = Percentile(cases[i].voiceNs, 0.5);
    state.counters["ns_per_voice_at_" + std::to_string(kCounts[i])] = median;
    low = std::min(low, median);
    high = std::max(high, median);
  }
  state.counters["block_fixed_ns"] = Percentile(emptyNs, 0.5);
  state.counters["max_over_min"] = high / low;
  // A voice costs about the same however many play.
  bench::Budget(state, "max_over_min", 3);
}
BENCHMARK(BM_PerVoiceCost)->ArgNames({"resampled"})->Arg(0)->Arg(1)->Iterations(1);

// A voice against copying the sample bytes it reads, from the same places: a
// kit of 30 pad sounds, each voice at its own place in its clip, the per-voice
// cost being the block's cost above an empty mixer's, divided by the voices.
// Plain: stereo clips at the output rate (a voice is a scaled add). Resampled:
// mono 44.1 kHz clips on the 48 kHz output, as the kits ship (a voice
// interpolates). Half-second pads outgrow the caches at many voices; 2048-frame
// ones stay in cache and show the mixer's own cost. Unlike BM_PerVoiceCost the
// caches are left as they are: this is the mixer's arithmetic next to a copy's.
void BM_VoiceAgainstCopy(benchmark::State& state) {
  constexpr int kBlock = 128;
  constexpr int kBlocks = 4000;
  const int voices = static_cast<int>(state.range(0));
  const std::int64_t clipFrames = state.range(1);
  const bool resampled = state.range(2) != 0;
  const int clipRate = resampled ? 44100 : kRate;
  const int channels = resampled ? 1 : 2;
  std::vector<std::shared_ptr<const AudioClip>> clips;
  for (int i = 0; i < 30; ++i) clips.push_back(MakeClip(clipFrames, channels, clipRate, 0.001f));
  const std::int64_t frames = clips[0]->frames();
  // Clip frames a voice reads in one block.
  const auto reads = static_cast<std::int64_t>(std::ceil(kBlock * static_cast<double>(clipRate) / kRate));
  std::vector<std::int64_t> positions(static_cast<std::size_t>(voices));
  for (int i = 0; i < voices; ++i) positions[static_cast<std::size_t>(i)] = (i * 7919LL) % frames;
  std::vector<float> out(kBlock * 2);

  Mixer empty({.sampleRate = kRate, .bufferFrames = kBlock});
  Mixer mixer({.sampleRate = kRate, .bufferFrames = kBlock});
  for (int i = 0; i < voices; ++i)
    mixer.MainChannel().Send({.kind = MixerCommand::Kind::Start,
                              .loop = true,
                              .primary = true,
                              .tag = std::uint64_t(i + 1),
                              .position = positions[static_cast<std::size_t>(i)]},
                             clips[static_cast<std::size_t>(i % 30)]);
  mixer.RenderFrames(out.data(), kBlock);
  mixer.RenderFrames(out.data(), kBlock);
  if (mixer.ActiveVoices() != voices) state.SkipWithError("voices did not start");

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

    // The baseline walks the clips the same way, wrapping at their ends.
    begin = MonotonicNs();
    for (int b = 0; b < kBlocks; ++b) {
      for (int i = 0; i < voices; ++i) {
        const float* data = clips[static_cast<std::size_t>(i % 30)]->data();
        std::int64_t& position = positions[static_cast<std::size_t>(i)];
        const std::int64_t chunk = std::min<std::int64_t>(reads, frames - position);
        std::memcpy(out.data(), data + position * channels, static_cast<std::size_t>(chunk * channels) * sizeof(float));
        if (chunk < reads)
          std::memcpy(out.data() + chunk * channels, data,
                      static_cast<std::size_t>((reads - chunk) * channels) * sizeof(float));
        position = (position + reads) % frames;
        benchmark::DoNotOptimize(out.data());
      }
    }
    copyNs = static_cast<double>(MonotonicNs() - begin) / kBlocks;
  }
  const double voiceNs = (mixNs - emptyNs) / voices;
  const double copyVoiceNs = copyNs / voices;
  state.counters["block_fixed_ns"] = emptyNs;
  state.counters["voice_ns"] = voiceNs;
  state.counters["copy_ns"] = copyVoiceNs;
  state.counters["ratio_to_copy"] = voiceNs / copyVoiceNs;
  // Few voices cost too little to time against a copy; a full kit's are held.
  if (voices >= 120) bench::Budget(state, "ratio_to_copy", 5);
}
BENCHMARK(BM_VoiceAgainstCopy)
    ->ArgNames({"voices", "clip_frames", "resampled"})
    ->ArgsProduct({{1, 16, 120, 256}, {kRate / 2, 2048}, {0, 1}})
    ->Iterations(3);

}  // namespace
}  // namespace dp
