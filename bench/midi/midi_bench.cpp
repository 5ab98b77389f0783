// The road of a MIDI note through the running program: the real window loop
// (offscreen display, the software renderer or the default one, the dummy
// sound card) on the board of
// the default kit, which animates all the while: the groups slide back and
// forth, and every note lights its pad and starts the ripple. A thread plays
// notes of the default map into the MIDI reader as a controller would, a few
// milliseconds apart. Counters:
//   arrival_to_ring_*: a note read by the MIDI reader (its stamp) → its touch
//     handled on the main thread, the pad sound's command sent into the
//     mixer's ring; what the window loop makes a note wait;
//   notes: notes that touched a pad; the drummer starts with the first slide,
//     6 s in, once the board is built (while it is being built, a frame of
//     its building takes up to about 7 ms, and a note waits that long);
//   slides_ran: 1 when the board came up and every slide of the script ran.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include "support/budget.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>

#include "app/app.h"
#include "app/midi_hand_off.h"
#include "services/log/log.h"

namespace dp {
namespace {

double Percentile(std::vector<std::int64_t> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
  return static_cast<double>(values[std::min(at, values.size() - 1)]);
}

void BM_MidiArrivalToRing(benchmark::State& state) {
  constexpr double kRunSeconds = 14;
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  ::unsetenv("SDL_RENDER_DRIVER");
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  const auto folder = std::filesystem::temp_directory_path() / ("drumpads_bench_midi_" + std::to_string(::getpid()));

  for (auto _ : state) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // The board comes up after the installer; then the groups slide every 0.3 s.
    {
      std::ofstream script(folder / "slides.txt");
      script << "wait 6\n";
      for (int i = 0; i < 12; ++i) script << "tap btnPads_2\nwait 0.3\ntap btnPads_1\nwait 0.3\n";
    }
    ProgramOptions options;
    options.dataDir = (folder / "data").string();
    options.settingsFile = (folder / "settings.sqlite3").string();
    options.contentDir = std::string(DRUMPADS_BINARY_DIR) + "/content";
    options.seconds = kRunSeconds;
    // accelerated: OpenGL even where auto would leave a software rasteriser.
    options.renderer = state.range(0) == 0 ? "software" : "opengl";
    options.script = (folder / "slides.txt").string();
    Log::SetQuiet(true);

    std::atomic<bool> isPlaying{true};
    {
      App app(options);
      std::thread drummer([&] {
        MidiHandOff* handOff = nullptr;
        const auto firstSlide = std::chrono::steady_clock::now() + std::chrono::seconds(6);
        while (isPlaying &&
               ((handOff = MidiHandOff::Current()) == nullptr || std::chrono::steady_clock::now() < firstSlide))
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::mt19937 random(16);
        std::uniform_int_distribution<int> gapUs(2000, 12000);
        const std::uint8_t notes[] = {36, 38, 42, 46, 49, 51, 45, 48, 52, 60, 64, 70};
        std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(notes)) - 1);
        while (isPlaying) {
          std::this_thread::sleep_for(std::chrono::microseconds(gapUs(random)));
          const std::uint8_t note = notes[pick(random)];
          handOff->Inject({0x99, note, 100});
          handOff->Inject({0x89, note, 0});
        }
      });
      const auto started = std::chrono::steady_clock::now();
      const int code = app.Run();
      const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      isPlaying = false;
      drummer.join();
      if (MidiHandOff* handOff = MidiHandOff::Current()) {
        const std::vector<std::int64_t>& delays = handOff->TouchDelays();
        state.counters["notes"] = static_cast<double>(delays.size());
        state.counters["arrival_to_ring_p50_us"] = Percentile(delays, 0.50) / 1e3;
        state.counters["arrival_to_ring_p99_us"] = Percentile(delays, 0.99) / 1e3;
        state.counters["arrival_to_ring_max_us"] =
            delays.empty() ? 0 : static_cast<double>(*std::max_element(delays.begin(), delays.end())) / 1e3;
      }
      // 1 when the board came up and every slide of the script ran.
      state.counters["slides_ran"] = code == 0 ? 1 : 0;
      // A note waits at most for a frame of a kit's building.
      bench::Budget(state, "arrival_to_ring_p99_us", 2'000);
      bench::Budget(state, "arrival_to_ring_max_us", 10'000);
      bench::Floor(state, "slides_ran", 1);
      state.counters["run_s"] = wall;
    }
    Log::SetQuiet(false);
    SDL_Quit();
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_MidiArrivalToRing)->ArgName("accelerated")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace dp
