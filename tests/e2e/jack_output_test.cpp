// The program as a JACK client, under a server of the test's own (the dummy
// back end: no sound card, real time): its two ports appear and connect to the
// server's playback ports, and a tap is heard on them at the fixed delay, on
// the server's own frame clock. Without a server the run goes on silently and
// says which back end failed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <future>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/program_fixture.h"
#include "services/audio/master_bus.h"

extern char** environ;

namespace dp {
namespace {

constexpr int kRate = 44100;
constexpr int kPeriod = 256;
constexpr long kMillisecond = kRate / 1000;
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kIsSanitized = true;
#else
constexpr bool kIsSanitized = false;
#endif

// A client of the test that records two input ports from the moment it is
// active, noting the server frame its recording starts at.
class Recorder {
 public:
  static constexpr std::size_t kMaxFrames = static_cast<std::size_t>(kRate) * 40;

  Recorder() : left_(kMaxFrames), right_(kMaxFrames) {}
  ~Recorder() {
    if (client_ != nullptr) jack_client_close(client_);
  }

  bool Open(const std::string& server) {
    jack_status_t status{};
    client_ = jack_client_open("recorder", static_cast<jack_options_t>(JackNoStartServer | JackServerName), &status,
                               server.c_str());
    if (client_ == nullptr) return false;
    inLeft_ = jack_port_register(client_, "in_l", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    inRight_ = jack_port_register(client_, "in_r", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(client_, &Recorder::Process, this);
    return inLeft_ != nullptr && inRight_ != nullptr && jack_activate(client_) == 0;
  }
  jack_client_t* client() const { return client_; }

  bool ConnectFrom(const std::string& left, const std::string& right) {
    return jack_connect(client_, left.c_str(), jack_port_name(inLeft_)) == 0 &&
           jack_connect(client_, right.c_str(), jack_port_name(inRight_)) == 0;
  }
  // Stops recording; what it holds is then the test's to read.
  void Stop() { jack_deactivate(client_); }

  std::size_t frames() const { return written_.load(std::memory_order_acquire); }
  std::uint32_t firstFrame() const { return firstFrame_; }
  const std::vector<float>& left() const { return left_; }
  const std::vector<float>& right() const { return right_; }

 private:
  static int Process(jack_nframes_t frames, void* self) {
    auto* recorder = static_cast<Recorder*>(self);
    const std::size_t at = recorder->written_.load(std::memory_order_relaxed);
    if (at == 0) recorder->firstFrame_ = jack_last_frame_time(recorder->client_);
    const auto* left = static_cast<const float*>(jack_port_get_buffer(recorder->inLeft_, frames));
    const auto* right = static_cast<const float*>(jack_port_get_buffer(recorder->inRight_, frames));
    const std::size_t count = std::min<std::size_t>(frames, kMaxFrames - at);
    std::copy(left, left + count, recorder->left_.begin() + static_cast<std::ptrdiff_t>(at));
    std::copy(right, right + count, recorder->right_.begin() + static_cast<std::ptrdiff_t>(at));
    recorder->written_.store(at + count, std::memory_order_release);
    return 0;
  }

  jack_client_t* client_ = nullptr;
  jack_port_t* inLeft_ = nullptr;
  jack_port_t* inRight_ = nullptr;
  std::vector<float> left_;
  std::vector<float> right_;
  std::atomic<std::size_t> written_{0};
  std::uint32_t firstFrame_ = 0;
};

class JackOutputTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // A name of its own, so tests running side by side never meet.
    server_ = "drumpads_test_" + std::to_string(::getpid());
  }
  void TearDown() override {
    if (jackd_ > 0) {
      ::kill(jackd_, SIGTERM);
      int status = 0;
      ::waitpid(jackd_, &status, 0);
    }
    ProgramTest::TearDown();
  }

  // Starts the server and waits until the recorder gets in; false when jackd
  // does not come up on this machine.
  bool StartServer(Recorder& recorder) {
    const std::string period = std::to_string(kPeriod);
    const std::string rate = std::to_string(kRate);
    std::vector<std::string> args = {"jackd", "-n", server_, "-d", "dummy", "-r", rate, "-p", period};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, Path("jackd.log").c_str(), O_WRONLY | O_CREAT, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const int spawned = posix_spawnp(&jackd_, "jackd", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      jackd_ = 0;
      return false;
    }
    // The server takes a moment to open its socket; nothing else to wait on.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (::waitpid(jackd_, &status, WNOHANG) == jackd_) {
        jackd_ = 0;
        return false;
      }
      if (recorder.Open(server_)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // The program in an offscreen window, its sound through the server.
  std::string Command(const std::string& server, const std::string& flags) const {
    return "JACK_DEFAULT_SERVER='" + server + "' SDL_VIDEODRIVER=offscreen " + std::string(DRUMPADS_BINARY_DIR) +
           "/drumpads --window 1280x720 --audio-driver jack --data-dir '" + Path("data") + "' --settings '" +
           Path("settings.sqlite3") + "' " + flags + " 2>&1";
  }

  std::string server_;
  pid_t jackd_ = 0;
};

bool PortsConnected(jack_client_t* client, const char* from, const char* to) {
  jack_port_t* port = jack_port_by_name(client, from);
  return port != nullptr && jack_port_connected_to(port, to) != 0;
}

// The first sample near expected where the level jumps well above what the
// 10 ms a little before it held (the tail of the tap before); -1 when nothing
// starts near it.
long OnsetNear(const std::vector<float>& samples, std::size_t size, long expected) {
  const long margin = 3 * (kPeriod + MasterBus::kLookAheadFrames);
  const long quietFrom = std::max(0L, expected - margin - 10 * kMillisecond);
  const long quietTo = std::max(0L, expected - margin);
  float background = 0;
  for (long i = quietFrom; i < quietTo && i < static_cast<long>(size); ++i)
    background = std::max(background, std::abs(samples[static_cast<std::size_t>(i)]));
  const float threshold = std::max(0.01f, 2 * background);
  const long end = std::min(static_cast<long>(size), expected + 50 * kMillisecond);
  for (long i = quietTo; i < end; ++i) {
    if (std::abs(samples[static_cast<std::size_t>(i)]) > threshold) return i;
  }
  return -1;
}

TEST_F(JackOutputTest, PortsAppearConnectedAndATapIsHeardOnThemAtTheFixedDelay) {
  Recorder recorder;
  if (!StartServer(recorder)) GTEST_SKIP() << "jackd (dummy back end) does not start on this machine";

  // Pads that start at full strength: the first sample over the level is
  // their first sample. Taps far apart, so each one's tail is over.
  const char* const pads[] = {"c4", "c0", "b2", "c2"};
  std::ostringstream script;
  script << "wait 9\nexpect lblKitName text Belvaro\n";
  for (int i = 0; i < 12; ++i) script << "tap Groups/Pads1/" << pads[i % 4] << "\nwait 0.5\n";
  const std::string command =
      Command(server_, "--start-screen SplashLoader --script '" + WriteScript(script.str()) + "'");
  auto run = std::async(std::launch::async, [command] { return RunCommand(command); });

  // The ports come up with the program; the recorder listens to them from then on.
  bool isConnected = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
  while (!isConnected && std::chrono::steady_clock::now() < until &&
         run.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
    isConnected = PortsConnected(recorder.client(), "drumpads:out_l", "system:playback_1") &&
                  PortsConnected(recorder.client(), "drumpads:out_r", "system:playback_2") &&
                  recorder.ConnectFrom("drumpads:out_l", "drumpads:out_r");
  }
  const Outcome outcome = run.get();
  recorder.Stop();
  ASSERT_TRUE(isConnected) << "drumpads:out_l and out_r never appeared connected to the playback ports\n"
                           << outcome.output;
  ASSERT_EQ(outcome.code, 0) << outcome.output;

  // The delay the program gives out is when the sound is heard; the ports carry
  // it the server's reported playback latency before that.
  std::smatch opened;
  ASSERT_TRUE(std::regex_search(outcome.output, opened,
                                std::regex(R"(44100 Hz, (\d+) frames per buffer, output latency (\d+) frames, )"
                                           R"(fixed delay (\d+) frames)")))
      << outcome.output;
  EXPECT_EQ(std::stoi(opened[1]), kPeriod);
  const long latency = std::stol(opened[2]);
  const long fixedDelay = std::stol(opened[3]);
  EXPECT_EQ(fixedDelay, kPeriod + MasterBus::kLookAheadFrames + latency);

  const std::regex tapLine(R"(tap (Groups/Pads1/[abc]\d) at [0-9.]+ s \(sound clock ([0-9.]+) s\))");
  std::vector<std::pair<std::string, double>> taps;
  for (std::sregex_iterator it(outcome.output.begin(), outcome.output.end(), tapLine), end; it != end; ++it)
    taps.emplace_back((*it)[1], std::stod((*it)[2]));
  ASSERT_EQ(taps.size(), 12u) << outcome.output;

  std::vector<long> errors;
  for (const auto& [pad, seconds] : taps) {
    // Where on the recording the server frame of the tap, plus the delay to
    // the ports, falls.
    const long expected =
        std::lround(seconds * kRate) + fixedDelay - latency - static_cast<long>(recorder.firstFrame());
    const long onset = OnsetNear(recorder.left(), recorder.frames(), expected);
    ASSERT_GE(onset, 0) << pad << " tapped at " << seconds << " s was not heard on drumpads:out_l";
    // A sanitized build runs its callbacks so late that the stamp of the
    // server's frame clock can come a buffer after that buffer began: there a
    // tap may be placed up to one buffer early.
    EXPECT_GE(onset, expected - 2 - (kIsSanitized ? kPeriod : 0))
        << pad << " tapped at " << seconds << " s sounded early";
    EXPECT_GT(std::abs(recorder.right()[static_cast<std::size_t>(onset) + 10]), 0.0f) << pad << " silent on out_r";
    errors.push_back(std::abs(onset - expected));
  }
  std::sort(errors.begin(), errors.end());
  if (kIsSanitized) return;
  // The tap reaches the mixer's ring within a millisecond or so; the rest is
  // the server's wake-up jitter.
  EXPECT_LE(errors[errors.size() * 9 / 10], 2 * kMillisecond)
      << "median " << errors[errors.size() / 2] << " samples, max " << errors.back();
}

TEST_F(JackOutputTest, AnUnknownClientIsRefusedAndNoServerLeavesTheRunSilentSayingWhy) {
  {
    Recorder recorder;
    if (!StartServer(recorder)) GTEST_SKIP() << "jackd (dummy back end) does not start on this machine";
    const Outcome listed = RunCommand(Command(server_, "--audio-devices"));
    EXPECT_EQ(listed.code, 0) << listed.output;
    EXPECT_NE(listed.output.find("jack:\n  system\n"), std::string::npos) << listed.output;
    const Outcome refused = RunCommand(Command(server_, "--audio-device nowhere --seconds 1"));
    EXPECT_EQ(refused.code, 2) << refused.output;
    EXPECT_NE(refused.output.find("no audio output device \"nowhere\" for driver jack"), std::string::npos)
        << refused.output;
  }

  const Outcome silent =
      RunCommand(Command(server_ + "_absent", "--start-screen SplashLoader --script '" +
                                                  WriteScript("wait 9\nexpect lblKitName text Belvaro\n"
                                                              "tap Groups/Pads1/c4\nwait 0.5\n") +
                                                  "'"));
  EXPECT_EQ(silent.code, 0) << silent.output;
  const std::string why = "No sound: JACK output, device default, did not start (no JACK server is running)";
  EXPECT_NE(silent.output.find("[warning] " + why), std::string::npos) << silent.output;
  EXPECT_NE(silent.output.find("Toast: " + why), std::string::npos) << silent.output;
}

}  // namespace
}  // namespace dp
