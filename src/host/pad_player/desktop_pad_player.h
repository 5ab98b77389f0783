#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "services/bridge/bridge_component.h"
#include "services/bridge/bridge_registry.h"

namespace dp {

class AudioClip;
class Mixer;

// The desktop stand-in for the native pad player: one sample bank keyed by
// combined id, voices straight on the mixer. Each id has a mixer tag of its
// own, so "Stop" silences that id's loop and one-shots and nothing else.
// "Play" and "PlayLoop" take the touch's arrival on the mixer's clock as an
// optional third argument (a long, in ns; without it the call's own time), so
// a tap sounds at its arrival plus the mixer's fixed delay however late the
// call came, and a stop falls silent (after a short fade) at its time plus the
// same delay. The mixer's channel keeps every clip a voice still
// reads until the voice has ended, so replacing or releasing a sound never
// pulls samples from under the audio thread.
//
// A sound is converted to the mixer's rate once, as it loads, so a tap never
// waits for a conversion and the mix never resamples.
//
// "LoadAudio" takes the pad's shaping as an optional third argument, a JSON
// text: {"choke", "pitch", "pan", "start", "end", "decay", "layers":
// [{"path", "min", "max", "gain"}]}, every key optional, the layers' files as
// full paths. Pitch, cuts, pan and decay are worked into each of the pad's
// sounds as it loads (see ClipShaper), the pitched sound cached by file and
// pitch, so the mix plays a shaped pad at the cost of a plain one. A loop
// pad's decay stops its voice instead. "Play" and "PlayLoop" take the
// strike's strength (a float, 0 … 1) as an optional fourth argument: the pad
// plays the last layer whose range holds it, layers of one range in turn,
// and the pad's own sound when none does (or without layers). A strike of a
// pad with a choke number cuts every other pad of that number, loops too,
// with the mixer's short fade, at the strike's own time.
//
// "PlayLoop" on an id that already loops restarts the loop from its beginning
// at the new gain, as a drummer retriggering a pad expects.
//
// "LoadAudio" answers at once: true when the file is there and its WAV
// structure holds (a quick check of its chunks), and the sound is
// decoded on a worker and playable from the frame it arrives in (a tap before
// that plays nothing). A file the decoder refuses leaves the id as it was and
// logs "Sound not found " + id. "PlayTest" likewise sounds once its file is
// decoded.
//
// Plays through the mixer current at each call; without one it stays silent.
// Main thread only (the bridge calls it synchronously; decoded sounds come
// back through the main-thread queue).
class DesktopPadPlayer : public BridgeComponent {
 public:
  DesktopPadPlayer() = default;
  // Plays through mixer instead of the current one (tests).
  explicit DesktopPadPlayer(Mixer* mixer) : fixedMixer_(mixer) {}
  ~DesktopPadPlayer() override;

  Result<BridgeValue> CallStatic(const std::string& method, const BridgeArgs& args) override;

  bool Load(const std::string& path, const std::string& id, const std::string& shaping = {});
  void Play(const std::string& id, float vol);
  void PlayLoop(const std::string& id, float vol);
  // As above, heard the fixed delay after arrivalNs on the mixer's clock,
  // struck at strength.
  void Play(const std::string& id, float vol, std::int64_t arrivalNs, float strength = 1.0f);
  void PlayLoop(const std::string& id, float vol, std::int64_t arrivalNs, float strength = 1.0f);
  void Stop(const std::string& id);
  void PlayTest(const std::string& path);
  // Silences and releases everything; later calls are harmless.
  void Release();

 private:
  struct Layer {
    std::shared_ptr<const AudioClip> clip;
    double min = 0.0;
    double max = 1.0;
    float gain = 1.0f;
  };
  struct Sound {
    std::shared_ptr<const AudioClip> clip;
    std::vector<Layer> layers;
    std::vector<std::uint32_t> turns;  // per layer: strikes of its range so far
    int choke = 0;
    int decayMs = 0;
    std::uint64_t tag = 0;
    bool isLooping = false;
    std::uint64_t pendingLoad = 0;  // the load whose result this id waits for
  };

  Mixer* ActiveMixer();
  // The clip a strike at strength plays, with its gain.
  const std::shared_ptr<const AudioClip>& ChooseClip(Sound& sound, float strength, float& gain);
  void Start(const std::string& id, Sound& sound, float vol, bool loop, std::int64_t timeNs, float strength);

  Mixer* fixedMixer_ = nullptr;
  Mixer* mixer_ = nullptr;  // the mixer the tags below belong to
  std::map<std::string, Sound> bank_;
  // Pitched sounds by file (path, size, time written), pitch and rate: a kit
  // loaded again, or a pad reloaded by its dialog, does not resample again.
  std::map<std::string, std::shared_ptr<const AudioClip>> pitchedCache_;
  std::uint64_t testTag_ = 0;
  bool isDestroyed_ = false;
  std::uint64_t nextLoad_ = 0;
  // Decodes that finish after the player is gone find this expired.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Serves the pad player under className, the Java class name the app's
// bridge asks for.
void RegisterDesktopPadPlayer(BridgeRegistry& registry, const std::string& className);

}  // namespace dp
