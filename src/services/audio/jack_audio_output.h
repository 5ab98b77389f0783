#pragma once

#include <atomic>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "services/audio/audio_output.h"
#include "services/audio/device_clock.h"

typedef struct _jack_client jack_client_t;
typedef struct _jack_port jack_port_t;

namespace dp {

// Sound as a client of a JACK server (or of PipeWire's JACK layer): two output
// ports, "out_l" and "out_r", under the client name "drumpads". A device names
// the client whose playback ports the outputs are connected to ("system" for the
// sound card); the default is the server's physical playback ports. The server
// chooses rate and buffer; the format reports them with the playback latency of
// the ports connected to.
//
// Threads: main thread; JACK calls the render on its process thread.
class JackAudioOutput : public AudioOutput {
 public:
  static constexpr const char* kClientName = "drumpads";

  explicit JackAudioOutput(bool autoConnect = true) : autoConnect_(autoConnect) {}
  ~JackAudioOutput() override { Close(); }
  JackAudioOutput(const JackAudioOutput&) = delete;
  JackAudioOutput& operator=(const JackAudioOutput&) = delete;

  std::vector<std::string> DeviceNames() override;
  // The clients with playback ports, or why no server answers.
  Result<std::vector<std::string>> ListDevices();
  Result<Format> Open(const std::string& name, Format wanted, bool allowRateChange, Render render, void* user) override;
  void Start() override;
  void Close() override;
  bool IsOpen() const override { return client_ != nullptr; }
  bool IsLost() override { return isLost_.load(std::memory_order_acquire); }
  double DeviceSecondsAt(std::int64_t ns) const override;

 private:
  static int Process(std::uint32_t frames, void* self);
  static int BufferSizeChanged(std::uint32_t frames, void* self);
  static void ShutDown(void* self);
  int PlaybackLatency() const;
  void Connect();

  bool autoConnect_;
  std::string target_;
  jack_client_t* client_ = nullptr;
  jack_port_t* left_ = nullptr;
  jack_port_t* right_ = nullptr;
  std::uint32_t openedFrames_ = 0;
  int rate_ = 48000;
  std::vector<float> interleaved_;
  Render render_ = nullptr;
  void* user_ = nullptr;
  std::atomic<bool> isLost_{false};
  std::atomic<bool> isStarted_{false};
  DeviceClock clock_{48000};  // process thread
  // When the server's frame 0 was due, on the monotonic clock.
  static constexpr std::int64_t kNoOrigin = INT64_MIN;
  std::atomic<std::int64_t> originNs_{kNoOrigin};
};

}  // namespace dp
