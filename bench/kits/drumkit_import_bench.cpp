// Importing a drumkit of another drum program: a 30 MB kit of multi-layer
// FLAC samples (generated here with libsndfile) read and converted into a
// kit of ours. The conversion runs on the worker pool; the main thread's
// share, what the board loses meanwhile, is timed on its own, and a model
// of the same conversion on one thread shows what the workers bring.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "kits/foreign_kit_writer.h"
#include "kits/hydrogen_drumkit_reader.h"
#include "services/audio/sample_converter.h"
#include "services/engine/main_thread_queue.h"
#include "support/budget.h"

namespace dp {
namespace {

namespace fs = std::filesystem;

constexpr int kInstruments = 16;
constexpr int kLayers = 4;
constexpr int kRate = 48000;
constexpr double kSeconds = 2.05;

struct Scratch {
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "drumkit_bench_XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~Scratch() { fs::remove_all(path); }
  std::string path;
};

// Decaying noise, stereo, 24-bit FLAC: a drum sample that FLAC cannot
// shrink much, so the kit is as large on disk as its sound is long.
bool WriteLayer(const std::string& path, unsigned seed, double level) {
  SF_INFO info{};
  info.channels = 2;
  info.samplerate = kRate;
  info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) return false;
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
  const auto frames = static_cast<std::size_t>(kSeconds * kRate);
  std::vector<float> samples(frames * 2);
  for (std::size_t i = 0; i < frames; ++i) {
    const float envelope = static_cast<float>(level * std::exp(-1.5 * static_cast<double>(i) / kRate));
    samples[2 * i] = envelope * noise(random);
    samples[2 * i + 1] = envelope * noise(random);
  }
  const bool isWritten =
      sf_writef_float(file, samples.data(), static_cast<sf_count_t>(frames)) == static_cast<sf_count_t>(frames);
  sf_close(file);
  return isWritten;
}

// The kit, made once for every case: its folder and its size in bytes.
const Scratch& Kit(std::uintmax_t& bytes) {
  static Scratch kit;
  static std::uintmax_t size = [] {
    std::string xml = "<drumkit_info><name>Bench</name><instrumentList>";
    for (int i = 0; i < kInstruments; ++i) {
      xml += "<instrument><name>I" + std::to_string(i) + "</name>";
      for (int l = 0; l < kLayers; ++l) {
        const std::string name = "i" + std::to_string(i) + "_l" + std::to_string(l) + ".flac";
        if (!WriteLayer(kit.path + "/" + name, static_cast<unsigned>(i * kLayers + l), 0.2 + 0.2 * l))
          return std::uintmax_t{0};
        xml += "<layer><filename>" + name + "</filename><min>" + std::to_string(l / double(kLayers)) + "</min><max>" +
               std::to_string((l + 1) / double(kLayers)) + "</max><gain>1</gain></layer>";
      }
      xml += "</instrument>";
    }
    std::ofstream(kit.path + "/drumkit.xml") << xml << "</instrumentList></drumkit_info>";
    std::uintmax_t total = 0;
    for (const auto& entry : fs::directory_iterator(kit.path)) total += entry.file_size();
    return total;
  }();
  bytes = size;
  return kit;
}

// The kit's files as they must come out: every sample, 16-bit 44.1 kHz stereo.
std::string CheckOutput(const std::string& folder) {
  int files = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    SF_INFO info{};
    SNDFILE* file = sf_open(entry.path().c_str(), SFM_READ, &info);
    if (!file) return entry.path().string() + " does not open";
    sf_close(file);
    if (info.samplerate != SampleConverter::kRate || info.channels != 2 ||
        info.format != (SF_FORMAT_WAV | SF_FORMAT_PCM_16))
      return entry.path().string() + " is not 16-bit 44.1 kHz stereo";
    ++files;
  }
  return files == kInstruments * kLayers ? "" : std::to_string(files) + " files written";
}

void BM_ImportFlacDrumkitOnWorkers(benchmark::State& state) {
  std::uintmax_t bytes = 0;
  const Scratch& kit = Kit(bytes);
  if (bytes == 0) return state.SkipWithError("the kit could not be written");
  Scratch out;
  for (auto _ : state) {
    auto read = HydrogenDrumkitReader::Read(kit.path);
    if (!read) return state.SkipWithError(read.error().message.c_str());
    bool isDone = false;
    ForeignKitWriter::Start(std::move(*read), out.path + "/", nullptr,
                            [&](Result<ForeignKitWriter::Written> written) { isDone = static_cast<bool>(written); });
    MainThreadQueue::Instance().WaitForOpenWork();
    state.PauseTiming();
    if (!isDone) bench::Wrong(state, "the write failed");
    if (std::string why = CheckOutput(out.path); !why.empty()) bench::Wrong(state, why);
    for (const auto& entry : fs::directory_iterator(out.path)) fs::remove(entry.path());
    state.ResumeTiming();
  }
  state.SetLabel(std::to_string(kInstruments * kLayers) + " FLAC samples, " + std::to_string(bytes >> 20) + " MiB");
  state.counters["MiB_per_s"] =
      benchmark::Counter(static_cast<double>(bytes) / (1 << 20) * state.iterations(), benchmark::Counter::kIsRate);
  bench::TimeBudget(state, 2000);
}
BENCHMARK(BM_ImportFlacDrumkitOnWorkers)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The main thread's part of the same import: starting the write and running
// its answer; the frames go on while the workers convert.
void BM_ImportFlacDrumkitMainThreadShare(benchmark::State& state) {
  std::uintmax_t bytes = 0;
  const Scratch& kit = Kit(bytes);
  Scratch out;
  auto read = HydrogenDrumkitReader::Read(kit.path);
  if (!read) return state.SkipWithError(read.error().message.c_str());
  for (auto _ : state) {
    bool isDone = false;
    ForeignKitWriter::Start(*read, out.path + "/", nullptr,
                            [&](Result<ForeignKitWriter::Written> written) { isDone = static_cast<bool>(written); });
    state.PauseTiming();
    while (MainThreadQueue::Instance().OpenWork() > 0) {
    }
    state.ResumeTiming();
    MainThreadQueue::Instance().Drain();
    state.PauseTiming();
    if (!isDone) bench::Wrong(state, "the write failed");
    for (const auto& entry : fs::directory_iterator(out.path)) fs::remove(entry.path());
    state.ResumeTiming();
  }
  // Below a frame's worth: the board answers throughout.
  bench::TimeBudget(state, 2);
}
BENCHMARK(BM_ImportFlacDrumkitMainThreadShare)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A model: the same conversions one after the other on the calling thread.
void BM_ModelImportFlacDrumkitOnOneThread(benchmark::State& state) {
  std::uintmax_t bytes = 0;
  const Scratch& kit = Kit(bytes);
  Scratch out;
  for (auto _ : state) {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(kit.path)) {
      if (entry.path().extension() != ".flac") continue;
      if (auto converted =
              SampleConverter::ToKitWav(entry.path().string(), out.path + "/" + std::to_string(n++) + ".wav");
          !converted)
        return state.SkipWithError(converted.error().message.c_str());
    }
    state.PauseTiming();
    for (const auto& entry : fs::directory_iterator(out.path)) fs::remove(entry.path());
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ModelImportFlacDrumkitOnOneThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
}  // namespace dp
