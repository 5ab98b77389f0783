// The real program's window loop, measured from outside as a player meets it:
// SDL's offscreen video driver, a 1920 × 1080 window, the board of the default
// kit with the ripple on and two loops running, touches pushed from another
// thread (SDL_PushEvent) at random moments. Each case runs in a child process
// of its own, since a run of the program owns process-wide services.
//
// Counters (ms unless named otherwise):
//   push_to_ring_*: the touch pushed → its pad's start command in the mixer's
//     ring (what the window loop must not hold up);
//   push_to_sound_*: the touch pushed → the first sample of its sound in the
//     program's captured output (--audio-capture), on the sound card's clock;
//     the fixed delay (one buffer and the limiter's look-ahead) is part of it,
//     so the ideal is exactly fixed_delay_ms. The touched pads' sounds are
//     replaced by 10 ms clicks and the loops by silence, so every onset is
//     told apart in the output;
//   renderer_as_asked: 1 when the program's log names the renderer the case
//     asked for (auto: software where OpenGL is a software rasteriser);
//   stamp_late_*: how much later than its push the touch was stamped;
//   frame_*: what a frame that drew cost (drawing and showing);
//   frame_pixels_*_percent: how much of the window such a frame drew;
//   cpu_idle_percent, cpu_animating_percent: the whole program's CPU per
//     second of a core, on an idle board and while loops, ripple and touches run;
//     main_idle_percent, main_animating_percent: the main thread's share.
#include <benchmark/benchmark.h>

#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>
#include <nlohmann/json.hpp>

#include "app/app.h"
#include "app/input_router.h"
#include "app/window.h"
#include "app/x11_keys.h"
#include "services/audio/audio_clip.h"
#include "services/audio/audio_format.h"
#include "services/audio/master_bus.h"
#include "services/audio/mixer.h"
#include "services/audio/mixer_channel.h"
#include "services/audio/mixer_command.h"
#include "services/audio/paced_device.h"
#include "support/budget.h"

namespace dp {
namespace {

// The board is up about 3 s after the start and has read its pad sounds
// and pictures by about 5 s; idle is measured after that.
constexpr double kIdleFrom = 6.0;  // seconds after the start
constexpr double kIdleTo = 9.0;
constexpr double kLoopsAt = 10.0;  // the script starts two loops
constexpr double kTouchesFrom = 11.0;
constexpr double kTouchesTo = 20.0;
constexpr double kRunSeconds = 21.0;

std::int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::int64_t CpuNs(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size()))) - 1;
  return values[std::min(index, values.size() - 1)];
}

double Max(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// What the hooks saw; written by one thread each, read after the run.
struct Sent {
  std::int64_t ringNs;
  std::int64_t stampNs;
};
struct Callback {
  std::int64_t blockStart;
  std::int64_t dueNs;
  std::int64_t callbackNs;
};
struct Frame {
  std::int64_t atNs;
  std::int64_t drawNs;
  std::int64_t pixels;
};
std::vector<Sent> sent;
std::vector<Callback> callbacks;
std::vector<Frame> frames;
std::atomic<std::size_t> callbackCount{0};

void OnSent(const MixerCommand& command) {
  if (command.kind != MixerCommand::Kind::Start || sent.size() == sent.capacity()) return;
  sent.push_back({SteadyNs(), command.timeNs});
}

void OnBuffer(std::int64_t blockStart, std::int64_t dueNs, std::int64_t callbackNs) {
  const std::size_t at = callbackCount.load(std::memory_order_relaxed);
  if (at == callbacks.size()) return;
  callbacks[at] = {blockStart, dueNs, callbackNs};
  callbackCount.store(at + 1, std::memory_order_release);
}

void OnPresent(std::int64_t drawNs, std::int64_t pixels) {
  if (frames.size() < frames.capacity()) frames.push_back({SteadyNs(), drawNs, pixels});
}

std::string Folder() {
  return (std::filesystem::temp_directory_path() / ("bench_app_" + std::to_string(::getpid()))).string();
}

// The pads of group 2 (where the default kit's loops are) and whether each loops, from the installed default kit.
std::vector<std::pair<std::string, bool>> Pads(const std::string& dataDir) {
  std::ifstream in(dataDir + "/KitDefault/kit.txt");
  const auto kit = nlohmann::json::parse(in, nullptr, false);
  std::vector<std::pair<std::string, bool>> pads;
  for (const char row : {'a', 'b', 'c'}) {
    for (const char column : {'0', '1', '2', '3', '4'}) {
      const std::string name{row, column};
      bool loop = false;
      if (kit.is_object() && kit.contains("pads_2") && kit["pads_2"].contains(name))
        loop = kit["pads_2"][name].value("loop", false);
      pads.emplace_back(name, loop);
    }
  }
  return pads;
}

// The board's pad layout: five columns, three rows, in canvas pixels (y down).
Vec2 PadCentre(const std::string& name) {
  const int row = name[0] - 'a';
  const int column = name[1] - '0';
  return {960.0f + (static_cast<float>(column) - 2) * 372.0f,
          540.0f - (-66.0f + (1 - static_cast<float>(row)) * 308.0f)};
}

struct Figures {
  double values[24] = {};
};
const char* const kNames[] = {"push_to_ring_p50_ms",
                              "push_to_ring_p99_ms",
                              "push_to_ring_max_ms",
                              "push_to_sound_p50_ms",
                              "push_to_sound_p99_ms",
                              "push_to_sound_max_ms",
                              "stamp_late_p99_ms",
                              "stamp_late_max_ms",
                              "frame_p50_ms",
                              "frame_p99_ms",
                              "frame_max_ms",
                              "cpu_idle_percent",
                              "cpu_animating_percent",
                              "main_idle_percent",
                              "main_animating_percent",
                              "touches",
                              "touches_unmatched",
                              "fixed_delay_ms",
                              "frames_idle",
                              "frames_animating",
                              "frame_pixels_p50_percent",
                              "frame_pixels_max_percent",
                              "renderer_as_asked",
                              "renderer_is_software"};
constexpr int kFigures = sizeof kNames / sizeof kNames[0];

// The child: one run of the program, its figures written to out.
// How touches reach the program: SDL events pushed from another thread, the
// same carrying their moment of arrival, or key presses through the X server.
enum class Road { Pushed, Stamped, Keys };

// The key of the desktop keyboard map that plays a pad of the shown group.
const char* KeyOf(const std::string& name) {
  static const char* const names[] = {"1", "2", "3", "4", "5", "q", "w", "e", "r", "t", "a", "s", "d", "f", "g"};
  const int row = name[0] - 'a';
  const int column = name[1] - '0';
  return names[row * 5 + column];
}

// The renderer a case asks for, as the flag names it.
enum class Choice { Software, OpenGl, Auto };
const char* NameOf(Choice choice) {
  return choice == Choice::Software ? "software" : choice == Choice::OpenGl ? "opengl" : "auto";
}

// The first sample of each sound in the captured output: the touched pads are
// 10 ms clicks whose first sample is loud, with silence between them.
std::vector<std::int64_t> Onsets(const std::string& capture) {
  std::vector<std::int64_t> onsets;
  auto clip = AudioClip::Decode(capture);
  if (!clip) return onsets;
  const float* samples = (*clip)->data();
  const int channels = (*clip)->channels();
  std::int64_t quietSince = 0;
  bool isQuiet = true;
  for (std::int64_t i = 0; i < (*clip)->frames(); ++i) {
    const bool isLoud = std::abs(samples[i * channels]) > 1e-3f;
    if (isLoud && isQuiet) onsets.push_back(i);
    if (isLoud) quietSince = i;
    // A click lasts 10 ms; 2 ms of silence ends it.
    isQuiet = !isLoud && i - quietSince > 88;
  }
  return onsets;
}

[[noreturn]] void RunCase(Choice choice, Road road, const std::string& dataDir, int out) {
  // The program's log would bury the figures: it goes to a file, read for
  // the renderer it names.
  const std::string logFile = dataDir + "/../log-" + std::to_string(::getpid()) + ".txt";
  if (std::freopen(logFile.c_str(), "w", stderr) == nullptr) _exit(5);
  setenv("SDL_VIDEODRIVER", road == Road::Keys ? "x11" : "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  unsetenv("SDL_RENDER_DRIVER");
  const auto pads = Pads(dataDir);
  std::vector<std::string> loops;
  std::vector<std::string> plain;
  for (const auto& [name, loop] : pads) (loop ? loops : plain).push_back(name);
  if (loops.size() < 2 || plain.empty()) _exit(3);

  const std::string script = dataDir + "/../bench_script.txt";
  {
    std::ofstream file(script);
    file << "wait " << kLoopsAt - 1 << "\ntap btnPads_2\nwait 1\n";
    file << "tap Groups/Pads2/" << loops[0] << "\n";
    file << "tap Groups/Pads2/" << loops[1] << "\n";
    file << "wait " << (kRunSeconds - kLoopsAt) << "\n";
  }
  ProgramOptions options;
  options.dataDir = dataDir;
  options.settingsFile = dataDir + "/../settings.sqlite3";
  options.contentDir = std::string(DRUMPADS_BINARY_DIR) + "/content";
  options.startScreen = "SplashLoader";
  options.windowSize = std::pair{1920, 1080};
  options.script = script;
  options.renderer = NameOf(choice);
  const std::string capture = dataDir + "/../capture-" + std::to_string(::getpid()) + ".wav";
  options.audioCapture = capture;

  sent.reserve(100000);
  callbacks.resize(1 << 16);
  frames.reserve(100000);
  MixerChannel::SetSendObserver(&OnSent);
  PacedDevice::SetObserver(&OnBuffer);
  Window::SetPresentObserver(&OnPresent);

  const std::int64_t startNs = SteadyNs();
  const auto at = [startNs](double seconds) {
    return std::chrono::steady_clock::time_point(
        std::chrono::nanoseconds(startNs + static_cast<std::int64_t>(seconds * 1e9)));
  };
  clockid_t mainClock{};
  pthread_getcpuclockid(pthread_self(), &mainClock);
  std::int64_t cpu[4] = {};
  std::int64_t mainCpu[4] = {};
  std::vector<std::int64_t> pushes;
  pushes.reserve(10000);
  std::unique_ptr<X11Keys> keys;
  if (road == Road::Keys) {
    keys = X11Keys::Open();
    if (!keys) _exit(6);
  }
  std::thread pusher([&] {
    const auto mark = [&](int i) {
      cpu[i] = CpuNs(CLOCK_PROCESS_CPUTIME_ID);
      mainCpu[i] = CpuNs(mainClock);
    };
    std::this_thread::sleep_until(at(kIdleFrom));
    mark(0);
    std::this_thread::sleep_until(at(kIdleTo));
    mark(1);
    std::this_thread::sleep_until(at(kTouchesFrom));
    mark(2);
    std::mt19937 random(17);
    std::uniform_int_distribution<int> gapUs(40'000, 160'000);
    std::uniform_int_distribution<int> holdUs(15'000, 60'000);
    std::uniform_int_distribution<std::size_t> pick(0, plain.size() - 1);
    int finger = 0;
    while (std::chrono::steady_clock::now() < at(kTouchesTo)) {
      std::this_thread::sleep_for(std::chrono::microseconds(gapUs(random)));
      const std::string& pad = plain[pick(random)];
      const Vec2 centre = PadCentre(pad);
      if (keys) keys->MovePointer(960, 540);
      ++finger;
      // The finger down or up, by the road of this case.
      const auto touch = [&](bool isDown, std::int64_t atNs) {
        if (keys) {
          keys->Key(KeyOf(pad), isDown);
        } else if (road == Road::Stamped) {
          InputRouter::PushTouch(isDown ? InputRouter::TouchPhase::Down : InputRouter::TouchPhase::Up, finger, centre,
                                 atNs);
        } else {
          SDL_Event event{};
          event.type = isDown ? SDL_FINGERDOWN : SDL_FINGERUP;
          event.tfinger.touchId = 1;
          event.tfinger.fingerId = finger;
          event.tfinger.x = centre.x / 1920.0f;
          event.tfinger.y = centre.y / 1080.0f;
          event.tfinger.pressure = isDown ? 1 : 0;
          SDL_PushEvent(&event);
        }
      };
      const std::int64_t pushNs = SteadyNs();
      touch(true, pushNs);
      pushes.push_back(pushNs);
      std::this_thread::sleep_for(std::chrono::microseconds(holdUs(random)));
      touch(false, SteadyNs());
    }
    mark(3);
  });
  App app(options);
  const int code = app.Run();
  pusher.join();
  keys.reset();
  if (code != 0) _exit(4);

  const int rate = App::kSampleRate;
  // Voices are placed one buffer after their stamp; the master bus's look-ahead
  // delays them on the way out.
  const int fixedDelay = AudioFormat::kDefaultBufferFrames + MasterBus::kLookAheadFrames;
  const std::size_t buffers = callbackCount.load(std::memory_order_acquire);
  // The card's clock as the mixer reads it: the earliest stamps.
  double originNs = 1e300;
  for (std::size_t i = 0; i < buffers; ++i)
    originNs = std::min(
        originNs, static_cast<double>(callbacks[i].dueNs) - static_cast<double>(callbacks[i].blockStart) * 1e9 / rate);
  std::vector<double> toRing;
  std::vector<double> toSound;
  std::vector<double> stampLate;
  std::size_t next = 0;
  int unmatched = 0;
  for (std::int64_t push : pushes) {
    while (next < sent.size() && sent[next].ringNs < push) ++next;
    if (next == sent.size()) {
      ++unmatched;
      continue;
    }
    const Sent& command = sent[next++];
    toRing.push_back(static_cast<double>(command.ringNs - push) / 1e6);
    stampLate.push_back(static_cast<double>(command.stampNs - push) / 1e6);
  }
  // Each push against the first onset heard after it, on the card's clock.
  const std::vector<std::int64_t> onsets = Onsets(capture);
  std::filesystem::remove(capture);
  std::size_t heard = 0;
  for (std::int64_t push : pushes) {
    const double pushSample = (static_cast<double>(push) - originNs) * rate / 1e9;
    while (heard < onsets.size() && static_cast<double>(onsets[heard]) < pushSample) ++heard;
    if (heard == onsets.size()) {
      ++unmatched;
      continue;
    }
    toSound.push_back((originNs + static_cast<double>(onsets[heard++]) * 1e9 / rate - static_cast<double>(push)) / 1e6);
  }
  if (onsets.size() != pushes.size())
    unmatched += static_cast<int>(std::max(onsets.size(), pushes.size()) - std::min(onsets.size(), pushes.size()));
  // The renderer the program says it uses.
  std::string renderer;
  {
    std::fflush(stderr);
    std::ifstream log(logFile);
    for (std::string line; std::getline(log, line);) {
      const auto at = line.find("Renderer: ");
      if (at != std::string::npos) renderer = line.substr(at + 10, line.find_first_of(" (", at + 10) - at - 10);
    }
  }
  std::filesystem::remove(logFile);
  const bool isSoftware = renderer == "software";
  const bool asAsked = choice == Choice::Software ? isSoftware
                       : choice == Choice::OpenGl ? renderer == "opengl"
                                                  : !renderer.empty();
  std::vector<double> idleFrames;
  std::vector<double> busyFrames;
  std::vector<double> busyPixels;
  for (const Frame& frame : frames) {
    if (frame.atNs >= at(kIdleFrom).time_since_epoch().count() && frame.atNs < at(kIdleTo).time_since_epoch().count())
      idleFrames.push_back(static_cast<double>(frame.drawNs) / 1e6);
    if (frame.atNs >= at(kTouchesFrom).time_since_epoch().count() &&
        frame.atNs < at(kTouchesTo).time_since_epoch().count()) {
      busyFrames.push_back(static_cast<double>(frame.drawNs) / 1e6);
      busyPixels.push_back(100.0 * static_cast<double>(frame.pixels) / (1920.0 * 1080.0));
    }
  }
  const double idleSeconds = static_cast<double>(cpu[1] - cpu[0]) > 0 ? (kIdleTo - kIdleFrom) : 1;
  const double busySeconds = (kTouchesTo - kTouchesFrom);
  Figures figures;
  const double values[] = {Percentile(toRing, 0.5),
                           Percentile(toRing, 0.99),
                           Max(toRing),
                           Percentile(toSound, 0.5),
                           Percentile(toSound, 0.99),
                           Max(toSound),
                           Percentile(stampLate, 0.99),
                           Max(stampLate),
                           Percentile(busyFrames, 0.5),
                           Percentile(busyFrames, 0.99),
                           Max(busyFrames),
                           100.0 * static_cast<double>(cpu[1] - cpu[0]) / 1e9 / idleSeconds,
                           100.0 * static_cast<double>(cpu[3] - cpu[2]) / 1e9 / busySeconds,
                           100.0 * static_cast<double>(mainCpu[1] - mainCpu[0]) / 1e9 / idleSeconds,
                           100.0 * static_cast<double>(mainCpu[3] - mainCpu[2]) / 1e9 / busySeconds,
                           static_cast<double>(toRing.size()),
                           static_cast<double>(unmatched),
                           1e3 * fixedDelay / rate,
                           static_cast<double>(idleFrames.size()),
                           static_cast<double>(busyFrames.size()),
                           Percentile(busyPixels, 0.5),
                           Max(busyPixels),
                           asAsked ? 1.0 : 0.0,
                           isSoftware ? 1.0 : 0.0};
  std::copy(std::begin(values), std::end(values), figures.values);
  (void)!::write(out, &figures, sizeof figures);
  _exit(0);
}

// A 16-bit mono 44.1 kHz WAV of samples.
void WriteWav(const std::string& path, const std::vector<float>& samples) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  const auto u32 = [&file](std::uint32_t v) { file.write(reinterpret_cast<const char*>(&v), 4); };
  const auto u16 = [&file](std::uint16_t v) { file.write(reinterpret_cast<const char*>(&v), 2); };
  const auto bytes = static_cast<std::uint32_t>(samples.size() * 2);
  file.write("RIFF", 4);
  u32(36 + bytes);
  file.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(44100);
  u32(44100 * 2);
  u16(2);
  u16(16);
  file.write("data", 4);
  u32(bytes);
  for (float sample : samples) u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(sample * 32767))));
}

// The default kit's group 2 with every plain pad a 10 ms click (loud from
// its first sample) and every loop silent, so each touch's onset stands out
// in the output; the installer never replaces a file that is there.
void MakeClicks(const std::string& dataDir) {
  std::vector<float> click(441);
  for (std::size_t i = 0; i < click.size(); ++i)
    click[i] = static_cast<float>(0.5 * std::cos(2 * M_PI * 2000 * static_cast<double>(i) / 44100));
  const std::vector<float> silence(44100, 0.0f);
  for (const auto& [name, loop] : Pads(dataDir))
    WriteWav(dataDir + "/KitDefault/pads_2_" + name + ".wav", loop ? silence : click);
}

// The data folder, installed once by a headless run of the program.
std::string Installed() {
  static const std::string folder = [] {
    const std::string root = Folder();
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    // The measured children end with _exit, so only the bench itself clears it.
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(Folder(), ignored);
    });
    const std::string command = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + std::string(DRUMPADS_BINARY_DIR) +
                                "/drumpads --headless --seconds 8 --data-dir '" + root + "/data' --settings '" + root +
                                "/settings.sqlite3' > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return std::string();
    MakeClicks(root + "/data");
    return root + "/data";
  }();
  return folder;
}

void RunWindowLoop(benchmark::State& state, Choice choice, Road road) {
  const std::string dataDir = Installed();
  if (dataDir.empty()) {
    state.SkipWithError("the program did not install its content");
    return;
  }
  for (auto _ : state) {
    int channel[2];
    if (::pipe(channel) != 0) {
      state.SkipWithError("no pipe");
      return;
    }
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(channel[0]);
      RunCase(choice, road, dataDir, channel[1]);
    }
    ::close(channel[1]);
    Figures figures;
    const auto got = ::read(channel[0], &figures, sizeof figures);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (got != static_cast<ssize_t>(sizeof figures)) {
      state.SkipWithError(("the program's run failed, status " + std::to_string(status)).c_str());
      return;
    }
    for (int i = 0; i < kFigures; ++i) state.counters[kNames[i]] = figures.values[i];
    const double fixedDelay = state.counters["fixed_delay_ms"];
    // A touch sounds at its moment plus the fixed delay, within a millisecond.
    bench::Budget(state, "push_to_sound_p99_ms", fixedDelay + 1.0);
    bench::Budget(state, "push_to_sound_max_ms", fixedDelay + 3.0);
    bench::Budget(state, "touches_unmatched", 0);
    bench::Budget(state, "cpu_idle_percent", 3);
    // The cheaper renderer of the machine (auto's pick) animates the board at
    // ten strikes a second within 15 % of a core.
    if (choice != Choice::OpenGl) bench::Budget(state, "cpu_animating_percent", 15);
    bench::Floor(state, "renderer_as_asked", 1);
  }
}
// renderer: 0 software, 1 OpenGL, 2 auto (the program's own pick).
void BM_WindowLoop(benchmark::State& state) {
  RunWindowLoop(state, static_cast<Choice>(state.range(0)), state.range(1) != 0 ? Road::Stamped : Road::Pushed);
}
BENCHMARK(BM_WindowLoop)
    ->ArgNames({"renderer", "stamped"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({2, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

void BM_WindowLoopX11(benchmark::State& state) {
  if (std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("no X server: set DISPLAY (xvfb-run)");
    return;
  }
  RunWindowLoop(state, static_cast<Choice>(state.range(0)), Road::Keys);
}
BENCHMARK(BM_WindowLoopX11)
    ->ArgNames({"renderer"})
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
}  // namespace dp
