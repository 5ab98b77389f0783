#include "services/audio/jack_audio_output.h"

#include <jack/jack.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

#include "services/log/log.h"

namespace dp {
namespace {

constexpr const char* kAudioType = JACK_DEFAULT_AUDIO_TYPE;
// Larger than any period a server runs, so the process thread never allocates.
constexpr std::uint32_t kMaxFrames = 8192;
constexpr int kLibraryMessages = 20;

std::int64_t MonotonicNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The playback ports of one client ("system:playback_1" ...), or the physical
// ones when client is empty.
std::vector<std::string> PlaybackPorts(jack_client_t* client, const std::string& owner) {
  std::vector<std::string> ports;
  const unsigned long flags = JackPortIsInput | (owner.empty() ? JackPortIsPhysical : 0);
  const char** names = jack_get_ports(client, nullptr, kAudioType, flags);
  if (names == nullptr) return ports;
  for (const char** name = names; *name != nullptr; ++name) {
    const std::string port = *name;
    if (owner.empty() || port.starts_with(owner + ":")) ports.push_back(port);
  }
  jack_free(static_cast<void*>(names));
  return ports;
}

// The library writes its complaints to stderr on its own; they go to the log,
// beside the one line that says what they meant for the program. A server
// gone for good is asked for again every second, so only the first few are
// kept.
void RouteLibraryMessages() {
  static std::once_flag once;
  std::call_once(once, [] {
    jack_set_error_function([](const char* message) {
      static std::atomic<int> logged{0};
      if (logged.fetch_add(1, std::memory_order_relaxed) < kLibraryMessages) Log::Info(std::string("JACK: ") + message);
    });
    jack_set_info_function([](const char*) {});
  });
}

std::string StatusText(jack_status_t status) {
  if ((status & JackServerFailed) != 0) return "no JACK server is running";
  if ((status & JackNameNotUnique) != 0) return "the client name is taken";
  if ((status & JackVersionError) != 0) return "the JACK server speaks another protocol version";
  return "the JACK server refused the client (status " + std::to_string(static_cast<int>(status)) + ")";
}

}  // namespace

std::vector<std::string> JackAudioOutput::DeviceNames() { return ListDevices().value_or(std::vector<std::string>{}); }

Result<std::vector<std::string>> JackAudioOutput::ListDevices() {
  RouteLibraryMessages();
  jack_status_t status{};
  jack_client_t* client = client_;
  if (client == nullptr) client = jack_client_open("drumpads_list", JackNoStartServer, &status);
  if (client == nullptr) return Fail(StatusText(status));
  std::vector<std::string> names;
  const char** ports = jack_get_ports(client, nullptr, kAudioType, JackPortIsInput);
  if (ports != nullptr) {
    for (const char** port = ports; *port != nullptr; ++port) {
      const std::string name = *port;
      const std::string owner = name.substr(0, name.find(':'));
      if (owner != jack_get_client_name(client) && std::find(names.begin(), names.end(), owner) == names.end())
        names.push_back(owner);
    }
    jack_free(static_cast<void*>(ports));
  }
  if (client != client_) jack_client_close(client);
  return names;
}

Result<AudioOutput::Format> JackAudioOutput::Open(const std::string& name, Format wanted, bool allowRateChange,
                                                  Render render, void* user) {
  Close();
  RouteLibraryMessages();
  jack_status_t status{};
  // Never starts a server of its own: a server the user did not ask for would
  // take the sound card away from everything else.
  client_ = jack_client_open(kClientName, JackNoStartServer, &status);
  if (client_ == nullptr) return Fail(StatusText(status));
  left_ = jack_port_register(client_, "out_l", kAudioType, JackPortIsOutput | JackPortIsTerminal, 0);
  right_ = jack_port_register(client_, "out_r", kAudioType, JackPortIsOutput | JackPortIsTerminal, 0);
  if (left_ == nullptr || right_ == nullptr) {
    Close();
    return Fail("the JACK server gave no output ports");
  }
  openedFrames_ = jack_get_buffer_size(client_);
  rate_ = static_cast<int>(jack_get_sample_rate(client_));
  if (openedFrames_ == 0 || openedFrames_ > kMaxFrames) {
    const auto frames = openedFrames_;
    Close();
    return Fail("the JACK server runs " + std::to_string(frames) + " frames a period");
  }
  // The server's rate is the only one there is; clips already converted to
  // the old rate would play at the wrong pitch.
  if (!allowRateChange && rate_ != wanted.sampleRate) {
    Close();
    return Fail("the JACK server now runs at " + std::to_string(rate_) + " Hz, not " +
                std::to_string(wanted.sampleRate));
  }
  target_ = name;
  render_ = render;
  user_ = user;
  interleaved_.assign(static_cast<std::size_t>(kMaxFrames) * 2, 0.0f);
  isLost_.store(false, std::memory_order_release);
  originNs_.store(kNoOrigin, std::memory_order_release);
  clock_ = DeviceClock(rate_);
  jack_set_process_callback(client_, &JackAudioOutput::Process, this);
  jack_set_buffer_size_callback(client_, &JackAudioOutput::BufferSizeChanged, this);
  jack_on_shutdown(client_, &JackAudioOutput::ShutDown, this);
  // Connections need a running client; the cycles are silent until Start.
  isStarted_.store(false, std::memory_order_release);
  if (jack_activate(client_) != 0) {
    Close();
    return Fail("the JACK client could not be activated");
  }
  Connect();
  // A cycle's buffer is heard this much after the cycle's start, which is
  // when the mixer takes it to sound.
  const int latency = std::max(0, PlaybackLatency());
  return Format{.sampleRate = rate_, .bufferFrames = static_cast<int>(openedFrames_), .latencyFrames = latency};
}

void JackAudioOutput::Connect() {
  if (!autoConnect_) return;
  const std::vector<std::string> ports = PlaybackPorts(client_, target_);
  if (ports.empty()) {
    Log::Warning("JACK: no playback ports" + (target_.empty() ? std::string() : " of \"" + target_ + "\"") +
                 " to connect to; connect " + jack_port_name(left_) + " and " + jack_port_name(right_) + " by hand");
    return;
  }
  // Mono playback gets both sides on its one port.
  const std::string& leftTo = ports[0];
  const std::string& rightTo = ports[std::min<std::size_t>(1, ports.size() - 1)];
  if (jack_connect(client_, jack_port_name(left_), leftTo.c_str()) != 0 ||
      jack_connect(client_, jack_port_name(right_), rightTo.c_str()) != 0) {
    Log::Warning("JACK: " + std::string(jack_port_name(left_)) + " not connected to " + leftTo);
    return;
  }
  Log::Info("JACK: " + std::string(jack_port_name(left_)) + " and " + jack_port_name(right_) + " connected to " +
            leftTo + " and " + rightTo + ", playback latency " + std::to_string(PlaybackLatency()) + " frames");
}

void JackAudioOutput::Start() { isStarted_.store(client_ != nullptr, std::memory_order_release); }

int JackAudioOutput::PlaybackLatency() const {
  jack_latency_range_t range{};
  jack_port_get_latency_range(left_, JackPlaybackLatency, &range);
  return static_cast<int>(range.max);
}

void JackAudioOutput::Close() {
  isStarted_.store(false, std::memory_order_release);
  if (client_ == nullptr) return;
  // Deactivating waits for a running process cycle, so nothing renders after.
  jack_deactivate(client_);
  jack_client_close(client_);
  client_ = nullptr;
  left_ = nullptr;
  right_ = nullptr;
}

double JackAudioOutput::DeviceSecondsAt(std::int64_t ns) const {
  const std::int64_t origin = originNs_.load(std::memory_order_acquire);
  if (origin == kNoOrigin) return -1.0;
  return static_cast<double>(ns - origin) / 1e9;
}

int JackAudioOutput::Process(std::uint32_t frames, void* self) {
  auto* output = static_cast<JackAudioOutput*>(self);
  auto* left = static_cast<float*>(jack_port_get_buffer(output->left_, frames));
  auto* right = static_cast<float*>(jack_port_get_buffer(output->right_, frames));
  if (frames > kMaxFrames || !output->isStarted_.load(std::memory_order_acquire) ||
      output->isLost_.load(std::memory_order_relaxed)) {
    std::fill(left, left + frames, 0.0f);
    std::fill(right, right + frames, 0.0f);
    return 0;
  }
  // The server's frame count against the monotonic clock, estimated from the
  // very cycles, and by the very rule, that the mixer places its sounds by.
  output->clock_.StampOnAudioThread(jack_last_frame_time(output->client_), MonotonicNs());
  output->originNs_.store(std::llround(output->clock_.OriginNs()), std::memory_order_release);
  float* mixed = output->interleaved_.data();
  output->render_(output->user_, mixed, static_cast<int>(frames));
  for (std::uint32_t i = 0; i < frames; ++i) {
    left[i] = mixed[2 * i];
    right[i] = mixed[2 * i + 1];
  }
  return 0;
}

int JackAudioOutput::BufferSizeChanged(std::uint32_t frames, void* self) {
  // The fixed delay follows the period: the mixer reopens the client, and the
  // period it then learns sets the delay.
  auto* output = static_cast<JackAudioOutput*>(self);
  if (frames != output->openedFrames_) output->isLost_.store(true, std::memory_order_release);
  return 0;
}

void JackAudioOutput::ShutDown(void* self) {
  static_cast<JackAudioOutput*>(self)->isLost_.store(true, std::memory_order_release);
}

}  // namespace dp
