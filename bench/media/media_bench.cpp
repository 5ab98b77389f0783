// The media player under load: a song streaming while thirty pads are
// played, rendered buffer by buffer at the pace of a sound card, and the
// player's memory over a whole five-minute song.

#include <benchmark/benchmark.h>

#include <sndfile.h>
#include <unistd.h>
#include "support/budget.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "content/midi.h"
#include "host/media_player/desktop_media_player.h"
#include "services/audio/audio_clip.h"
#include "services/audio/mixer.h"
#include "services/bridge/bridge_messages.h"
#include "services/engine/main_thread_queue.h"
#include "services/log/log.h"

namespace dp {
namespace {

constexpr int kRate = 48000;
constexpr int kBuffer = 256;

std::filesystem::path Folder() {
  static const auto folder = [] {
    auto path = std::filesystem::temp_directory_path() / ("media_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path;
  }();
  return folder;
}

// A stereo OGG song of chords at 44100 Hz, so the player converts its rate.
std::string Song(double seconds) {
  const std::string path = (Folder() / ("song_" + std::to_string(static_cast<int>(seconds)) + ".ogg")).string();
  if (std::filesystem::exists(path)) return path;
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  const auto frames = static_cast<std::int64_t>(seconds * 44100);
  std::vector<float> block(2 * 32768);
  for (std::int64_t at = 0; at < frames; at += 32768) {
    const std::int64_t n = std::min<std::int64_t>(32768, frames - at);
    for (std::int64_t i = 0; i < n; ++i) {
      const double t = static_cast<double>(at + i) / 44100;
      const float s = static_cast<float>(0.2 * (std::sin(2 * M_PI * 220 * t) + std::sin(2 * M_PI * 277 * t) +
                                                std::sin(2 * M_PI * 330 * t * (1 + 0.01 * std::sin(t)))));
      block[static_cast<std::size_t>(2 * i)] = s;
      block[static_cast<std::size_t>(2 * i + 1)] = s * 0.9f;
    }
    sf_writef_float(file, block.data(), n);
  }
  sf_close(file);
  return path;
}

// A MIDI song of one note each half second, a drum beat with each.
std::string MidiSong(int notes) {
  const std::string path = (Folder() / ("song_" + std::to_string(notes) + ".mid")).string();
  content::MidiSong song;
  song.bpm = 120;
  song.ticksPerBeat = 480;
  std::vector<content::MidiEvent> track;
  for (int i = 0; i < notes; ++i) {
    const auto at = static_cast<std::uint32_t>(i * 480);
    const auto note = static_cast<std::uint8_t>(48 + i % 24);
    track.insert(track.end(), {{at, 0x90, note, 100}, {at, 0x99, 36, 110}});
    track.insert(track.end(), {{at + 480, 0x80, note, 0}, {at + 480, 0x89, 36, 0}});
  }
  song.tracks.push_back(std::move(track));
  song.endTick = static_cast<std::uint32_t>(notes * 480);
  const std::vector<std::uint8_t> bytes = content::ToStandardMidiFile(song);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// Thirty pad sounds of half a second, at the output rate.
std::vector<std::shared_ptr<const AudioClip>> Pads() {
  std::vector<std::shared_ptr<const AudioClip>> pads;
  for (int p = 0; p < 30; ++p) {
    std::vector<float> samples(kRate / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
      samples[i] =
          static_cast<float>(0.3 * std::exp(-static_cast<double>(i) / 4000) * std::sin(i * (0.02 + p * 0.003)));
    pads.push_back(*AudioClip::FromSamples(std::move(samples), 1, kRate));
  }
  return pads;
}

std::int64_t ResidentKB() {
  std::ifstream statm("/proc/self/statm");
  std::int64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// A song streams while every pad is struck four times a second; each buffer
// is rendered when a sound card would ask for it. Reported: the slowest and
// the 99th-percentile render of a buffer against the buffer's length.
void BM_PadsOverStreamingSong(benchmark::State& state) {
  Log::SetQuiet(true);
  const bool isMidi = state.range(0) == 1;
  const std::string path = isMidi ? MidiSong(40) : Song(20);
  const auto pads = Pads();
  const double bufferUs = 1e6 * kBuffer / kRate;
  for (auto _ : state) {
    Mixer mixer(MixerConfig{.sampleRate = kRate, .bufferFrames = kBuffer});
    DesktopMediaPlayer player("Bench", &mixer);
    BridgeMessages::SetSink([](const std::string&, const std::string&, const std::string&) {});
    player.Play(path, 1.0f);
    MainThreadQueue::Instance().WaitForOpenWork();
    std::vector<float> out(kBuffer * 2);
    std::vector<double> renders;
    const int buffers = 10 * kRate / kBuffer;  // ten seconds
    auto deadline = std::chrono::steady_clock::now();
    for (int b = 0; b < buffers; ++b) {
      if (b % (kRate / kBuffer / 4) == 0) {
        for (const auto& pad : pads)
          mixer.MainChannel().Send(MixerCommand{.kind = MixerCommand::Kind::Start, .tag = mixer.NewTag()}, pad);
      }
      const auto start = std::chrono::steady_clock::now();
      mixer.RenderFrames(out.data(), kBuffer);
      renders.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
      mixer.Update();
      MainThreadQueue::Instance().Drain();
      deadline += std::chrono::microseconds(static_cast<int>(bufferUs));
      std::this_thread::sleep_until(deadline);
    }
    player.Stop();
    std::sort(renders.begin(), renders.end());
    state.counters["buffer_us"] = bufferUs;
    state.counters["render_max_us"] = renders.back();
    state.counters["render_p99_us"] = renders[renders.size() * 99 / 100];
    state.counters["max_share_of_buffer"] = renders.back() / bufferUs;
    state.counters["underruns"] = static_cast<double>(player.Underruns());
    bench::Budget(state, "underruns", 0);
    bench::Budget(state, "max_share_of_buffer", 0.5);
  }
  BridgeMessages::SetSink(nullptr);
}
BENCHMARK(BM_PadsOverStreamingSong)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A whole five-minute song through the player as fast as it decodes; the
// player's resident memory is sampled every simulated half minute.
void BM_MemoryOverFiveMinuteSong(benchmark::State& state) {
  Log::SetQuiet(true);
  const bool isMidi = state.range(0) == 1;
  const std::string path = isMidi ? MidiSong(600) : Song(300);
  for (auto _ : state) {
    Mixer mixer(MixerConfig{.sampleRate = kRate, .bufferFrames = 1024});
    DesktopMediaPlayer player("Bench", &mixer);
    bool finished = false;
    BridgeMessages::SetSink([&finished](const std::string&, const std::string&, const std::string& word) {
      if (word == "FINISH" || word == "ERROR") finished = true;
    });
    player.Play(path, 1.0f);
    MainThreadQueue::Instance().WaitForOpenWork();
    std::vector<float> out(1024 * 2);
    std::int64_t first = 0, peak = 0, last = 0;
    std::int64_t nextSample = 30 * kRate;
    while (!finished) {
      mixer.RenderFrames(out.data(), 1024);
      mixer.Update();
      MainThreadQueue::Instance().Drain();
      if (player.PlayedFrames() >= nextSample) {
        const std::int64_t kb = ResidentKB();
        if (first == 0) first = kb;
        peak = std::max(peak, kb);
        last = kb;
        nextSample += 30 * kRate;
      }
      // Give the decoding thread the core now and then, as a sound card would.
      if (player.Underruns() > 0) std::this_thread::yield();
    }
    state.counters["song_s"] = static_cast<double>(player.PlayedFrames()) / kRate;
    state.counters["rss_at_30s_kb"] = static_cast<double>(first);
    state.counters["rss_peak_kb"] = static_cast<double>(peak);
    state.counters["rss_end_kb"] = static_cast<double>(last);
    state.counters["growth_after_30s_kb"] = static_cast<double>(peak - first);
    // A streamed song holds its ring, not the song.
    bench::Budget(state, "growth_after_30s_kb", 16 * 1024);
  }
  BridgeMessages::SetSink(nullptr);
}
BENCHMARK(BM_MemoryOverFiveMinuteSong)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace dp
