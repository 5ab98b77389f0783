// Unpacking a downloaded kit: what the frame loop would lose if the archive
// were checked and inflated on the main thread (ZipArchive::Unpack), against
// what it spends when the unpack runs on a worker (ZipUnpackJob::Start, then
// the answer at a drain). The archive is the largest kit of the generated
// content-server tree, read from the file cache.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include "support/budget.h"

#include <filesystem>
#include <string>

#include "services/engine/main_thread_queue.h"
#include "services/files/files.h"
#include "services/zip/zip_archive.h"
#include "services/zip/zip_unpack_job.h"

namespace dp {
namespace {

namespace fs = std::filesystem;

std::string LargestKitArchive() {
  std::string largest;
  std::uintmax_t size = 0;
  for (const auto& entry : fs::directory_iterator(std::string(DRUMPADS_BINARY_DIR) + "/server/midis/kits/pads")) {
    if (entry.path().extension() == ".zip" && entry.file_size() > size) {
      size = entry.file_size();
      largest = entry.path().string();
    }
  }
  return largest;
}

struct Scratch {
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "unpack_bench_XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~Scratch() { fs::remove_all(path); }
  std::string path;
};

void BM_UnpackKitOnTheCallingThread(benchmark::State& state) {
  const std::string archive = LargestKitArchive();
  Scratch scratch;
  for (auto _ : state) {
    std::string target = scratch.path + "/kit";
    if (auto unpacked = ZipArchive::Unpack(archive, target); !unpacked)
      state.SkipWithError(unpacked.error().message.c_str());
    state.PauseTiming();
    fs::remove_all(target);
    state.ResumeTiming();
  }
  state.SetLabel(fs::path(archive).filename().string() + ", " + std::to_string(fs::file_size(archive) >> 10) + " KiB");
  bench::TimeBudget(state, 1000);
}
BENCHMARK(BM_UnpackKitOnTheCallingThread)->Unit(benchmark::kMillisecond);

// Only the main thread's part: starting the job and running its answer.
void BM_UnpackKitMainThreadShareOfAWorkerUnpack(benchmark::State& state) {
  const std::string archive = LargestKitArchive();
  Scratch scratch;
  for (auto _ : state) {
    std::string target = scratch.path + "/kit";
    bool isDone = false;
    ZipUnpackJob::Start(archive, target, {}, [&isDone](Status) { isDone = true; });
    state.PauseTiming();
    while (MainThreadQueue::Instance().OpenWork() > 0) {
    }
    state.ResumeTiming();
    MainThreadQueue::Instance().Drain();
    state.PauseTiming();
    if (!isDone) state.SkipWithError("no answer");
    fs::remove_all(target);
    state.ResumeTiming();
  }
  // The main thread's part stays below a frame's worth.
  bench::TimeBudget(state, 2);
}
// A fixed count: the timed part is microseconds, the paused unpack a fifth of a second.
BENCHMARK(BM_UnpackKitMainThreadShareOfAWorkerUnpack)->Unit(benchmark::kMicrosecond)->Iterations(20);

}  // namespace
}  // namespace dp
