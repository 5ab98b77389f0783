#include "host/pad_player/desktop_pad_player.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <variant>

#include "services/audio/audio_clip.h"
#include "services/audio/clip_converter.h"
#include "services/audio/clip_shaper.h"
#include "services/audio/mixer.h"
#include "services/engine/worker_pool.h"
#include "services/json/json.h"
#include "services/log/log.h"

namespace dp {
namespace {

// Paths come as Java string objects; a plain text is taken as well.
Result<std::string> TextArg(const BridgeArgs& args, std::size_t index, const std::string& method) {
  if (index < args.size()) {
    if (auto* text = std::get_if<std::string>(&args[index])) return *text;
    if (auto* javaString = std::get_if<JavaString>(&args[index])) return javaString->text;
  }
  return Fail(method + ": argument " + std::to_string(index + 1) + " must be a text");
}

Result<float> FloatArg(const BridgeArgs& args, std::size_t index, const std::string& method) {
  if (index < args.size()) {
    if (auto* value = std::get_if<float>(&args[index])) return *value;
  }
  return Fail(method + ": argument " + std::to_string(index + 1) + " must be a float");
}

// The optional arrival time after a play's gain; absent in older callers.
Result<std::optional<std::int64_t>> ArrivalArg(const BridgeArgs& args, std::size_t index, const std::string& method) {
  if (index >= args.size()) return std::optional<std::int64_t>();
  if (auto* value = std::get_if<std::int64_t>(&args[index])) return std::optional<std::int64_t>(*value);
  return Fail(method + ": argument " + std::to_string(index + 1) + " must be a long (arrival time in ns)");
}

// The optional strength after the arrival time; absent in older callers.
Result<float> StrengthArg(const BridgeArgs& args, std::size_t index, const std::string& method) {
  if (index >= args.size()) return 1.0f;
  if (auto* value = std::get_if<float>(&args[index])) return std::clamp(*value, 0.0f, 1.0f);
  return Fail(method + ": argument " + std::to_string(index + 1) + " must be a float (strike strength)");
}

struct LayerRequest {
  std::string path;
  double min = 0.0;
  double max = 1.0;
  float gain = 1.0f;
};

struct Shaping {
  ClipShape shape;
  int choke = 0;
  std::vector<LayerRequest> layers;
};

Result<Shaping> ParseShaping(const std::string& text) {
  Shaping shaping;
  if (text.empty()) return shaping;
  auto parsed = Json::Parse(text, JsonLimits::SmallDocument());
  if (!parsed) return std::unexpected(parsed.error());
  if (!parsed->is_object()) return Fail("pad shaping is not a JSON object");
  const nlohmann::json& object = *parsed;
  const auto number = [&](const nlohmann::json& from, const char* key, double fallback, double low, double high) {
    const std::optional<double> value = Json::GetNumber(from, key);
    return value && std::isfinite(*value) ? std::clamp(*value, low, high) : fallback;
  };
  shaping.choke = static_cast<int>(number(object, "choke", 0, 0, 8));
  shaping.shape.pitch = number(object, "pitch", 0, -24, 24);
  shaping.shape.pan = static_cast<int>(number(object, "pan", 0, -100, 100));
  shaping.shape.startMs = static_cast<int>(number(object, "start", 0, 0, 600'000));
  shaping.shape.endMs = static_cast<int>(number(object, "end", 0, 0, 600'000));
  shaping.shape.decayMs = static_cast<int>(number(object, "decay", 0, 0, 600'000));
  if (const nlohmann::json* layers = Json::GetArray(object, "layers")) {
    for (const nlohmann::json& entry : *layers) {
      if (!entry.is_object()) continue;
      LayerRequest layer;
      layer.path = Json::TextOr(entry, "path");
      if (layer.path.empty()) continue;
      layer.min = number(entry, "min", 0, 0, 1);
      layer.max = number(entry, "max", 1, 0, 1);
      layer.gain = static_cast<float>(number(entry, "gain", 1, 0, 4));
      shaping.layers.push_back(std::move(layer));
    }
  }
  return shaping;
}

// A file's identity for the cache: a sound replaced under the same name is
// another sound.
std::string CacheKey(const std::string& path, double pitch, int rate) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  const auto written = std::filesystem::last_write_time(path, error).time_since_epoch().count();
  return path + "|" + std::to_string(size) + "|" + std::to_string(written) + "|" + std::to_string(pitch) + "|" +
         std::to_string(rate);
}

struct LoadJob {
  std::string path;
  std::string key;
  std::shared_ptr<const AudioClip> cached;  // the pitched sound, when the cache had it
};

struct LoadedSound {
  std::shared_ptr<const AudioClip> pitched;
  std::shared_ptr<const AudioClip> shaped;
};

constexpr std::size_t kMaxCachedSounds = 64;

}  // namespace

DesktopPadPlayer::~DesktopPadPlayer() { Release(); }

Result<BridgeValue> DesktopPadPlayer::CallStatic(const std::string& method, const BridgeArgs& args) {
  if (method == "Init" || method == "RestartAudioStream" || method == "StartAudioStream" || method == "OnResume" ||
      method == "OnPause") {
    // The mixer runs for the whole program: there is no stream to open,
    // restart or pause, and a loaded sound is playable at once.
    return BridgeValue{};
  }
  if (method == "OnDestroy") {
    Release();
    return BridgeValue{};
  }
  if (method == "LoadAudio") {
    auto path = TextArg(args, 0, method);
    auto id = TextArg(args, 1, method);
    if (!path) return std::unexpected(path.error());
    if (!id) return std::unexpected(id.error());
    std::string shaping;
    if (args.size() > 2) {
      auto text = TextArg(args, 2, method);
      if (!text) return std::unexpected(text.error());
      shaping = std::move(*text);
    }
    return BridgeValue{Load(*path, *id, shaping)};
  }
  if (method == "Play" || method == "PlayLoop") {
    auto id = TextArg(args, 0, method);
    auto vol = FloatArg(args, 1, method);
    auto arrival = ArrivalArg(args, 2, method);
    auto strength = StrengthArg(args, 3, method);
    if (!id) return std::unexpected(id.error());
    if (!vol) return std::unexpected(vol.error());
    if (!arrival) return std::unexpected(arrival.error());
    if (!strength) return std::unexpected(strength.error());
    Mixer* mixer = ActiveMixer();
    if (!mixer) return BridgeValue{};
    const std::int64_t arrivalNs = arrival->value_or(mixer->NowNs());
    if (method == "Play") {
      Play(*id, *vol, arrivalNs, *strength);
    } else {
      PlayLoop(*id, *vol, arrivalNs, *strength);
    }
    return BridgeValue{};
  }
  if (method == "Stop") {
    auto id = TextArg(args, 0, method);
    if (!id) return std::unexpected(id.error());
    Stop(*id);
    return BridgeValue{};
  }
  if (method == "PlayTest") {
    auto path = TextArg(args, 0, method);
    if (!path) return std::unexpected(path.error());
    PlayTest(*path);
    return BridgeValue{};
  }
  return Fail("Pad player has no method " + method);
}

Mixer* DesktopPadPlayer::ActiveMixer() {
  Mixer* mixer = fixedMixer_ ? fixedMixer_ : Mixer::Current();
  if (mixer != mixer_) {
    // Tags belong to the mixer that made them.
    mixer_ = mixer;
    testTag_ = 0;
    for (auto& [id, sound] : bank_) {
      sound.tag = 0;
      sound.isLooping = false;
    }
  }
  return mixer_;
}

bool DesktopPadPlayer::Load(const std::string& path, const std::string& id, const std::string& shapingText) {
  if (isDestroyed_) return false;
  if (auto checked = AudioClip::CheckContainer(path, AudioClip::Type::Wav); !checked) {
    Log::Warning("Pad player cannot load " + id + ": " + checked.error().message);
    return false;
  }
  auto parsed = ParseShaping(shapingText);
  if (!parsed) {
    // The sound still plays, as recorded.
    Log::Warning("Pad player ignores the shaping of " + id + ": " + parsed.error().message);
    parsed = Shaping{};
  }
  Shaping shaping = std::move(*parsed);
  // Decoding runs on a worker: the board goes on while the kit's sounds
  // arrive, and a file the decoder refuses costs that one pad its sound.
  // When two loads of one id overlap, the last one asked for wins.
  //
  // The worker also converts the sound to the mixer's rate and pitch, once,
  // so no tap waits for it and the mix never resamples. As a loop, since any
  // id may be played as one; a one-shot ends in silence and comes out the
  // same.
  const std::uint64_t request = ++nextLoad_;
  bank_[id].pendingLoad = request;
  Mixer* mixer = ActiveMixer();
  const int rate = mixer ? mixer->sampleRate() : 0;
  std::vector<LoadJob> jobs;
  jobs.push_back({path, CacheKey(path, shaping.shape.pitch, rate), nullptr});
  for (const LayerRequest& layer : shaping.layers) {
    if (auto layerChecked = AudioClip::CheckContainer(layer.path, AudioClip::Type::Wav); !layerChecked) {
      Log::Warning("Pad player leaves out a layer of " + id + ": " + layerChecked.error().message);
      jobs.push_back({});
      continue;
    }
    jobs.push_back({layer.path, CacheKey(layer.path, shaping.shape.pitch, rate), nullptr});
  }
  for (LoadJob& job : jobs) {
    if (auto hit = pitchedCache_.find(job.key); rate > 0 && hit != pitchedCache_.end()) job.cached = hit->second;
  }
  std::weak_ptr<bool> alive = alive_;
  auto arrived = [this, alive, id, request, shaping, jobs](std::vector<Result<LoadedSound>> sounds) mutable {
    if (!alive.lock() || isDestroyed_) return;
    auto it = bank_.find(id);
    if (it == bank_.end() || it->second.pendingLoad != request) return;
    it->second.pendingLoad = 0;
    Mixer* now = ActiveMixer();
    // A mixer that changed while the sound was on its way gets it at its rate.
    const auto atRate = [now](Result<std::shared_ptr<const AudioClip>> clip) {
      if (clip && now) clip = ClipConverter::ToRate(*clip, now->sampleRate(), ClipConverter::Edges::Wrap);
      return clip;
    };
    // Only pitched sounds are worth keeping: a plain one is a rate conversion
    // a reload does again at little cost, and the cache would hold every kit
    // ever loaded.
    for (std::size_t i = 0; i < sounds.size() && shaping.shape.pitch != 0.0; ++i) {
      if (sounds[i] && sounds[i]->pitched && !jobs[i].key.empty()) {
        if (pitchedCache_.size() >= kMaxCachedSounds) pitchedCache_.clear();
        pitchedCache_[jobs[i].key] = sounds[i]->pitched;
      }
    }
    auto clip = sounds[0] ? atRate(sounds[0]->shaped)
                          : Result<std::shared_ptr<const AudioClip>>(std::unexpected(sounds[0].error()));
    if (!clip) {
      Log::Error("Sound not found " + id + ": " + clip.error().message);
      return;
    }
    Sound& sound = it->second;
    // A voice of the old sound keeps it alive in the mixer until it has ended.
    sound.clip = std::move(*clip);
    sound.choke = shaping.choke;
    sound.decayMs = shaping.shape.decayMs;
    sound.layers.clear();
    for (std::size_t i = 1; i < sounds.size(); ++i) {
      const LayerRequest& request = shaping.layers[i - 1];
      auto layerClip = sounds[i] ? atRate(sounds[i]->shaped)
                                 : Result<std::shared_ptr<const AudioClip>>(std::unexpected(sounds[i].error()));
      if (!layerClip) {
        Log::Warning("Pad player leaves out layer " + request.path + " of " + id + ": " + layerClip.error().message);
        continue;
      }
      sound.layers.push_back({std::move(*layerClip), request.min, request.max, request.gain});
    }
    sound.turns.assign(sound.layers.size(), 0);
  };
  WorkerPool::Instance().Run<std::vector<Result<LoadedSound>>>(
      [jobs, shape = shaping.shape, rate] {
        std::vector<Result<LoadedSound>> sounds;
        for (const LoadJob& job : jobs) {
          if (job.path.empty()) {
            sounds.push_back(Fail("not a playable sound"));
            continue;
          }
          Result<std::shared_ptr<const AudioClip>> pitched = job.cached;
          if (!job.cached) {
            pitched = AudioClip::Decode(job.path, AudioClip::Type::Wav);
            if (pitched && rate > 0)
              pitched = ClipShaper::Pitched(*pitched, rate, shape.pitch, ClipConverter::Edges::Wrap);
          }
          if (!pitched) {
            sounds.push_back(std::unexpected(pitched.error()));
            continue;
          }
          auto shaped = ClipShaper::Cut(*pitched, shape);
          if (!shaped) {
            sounds.push_back(std::unexpected(shaped.error()));
            continue;
          }
          sounds.push_back(LoadedSound{rate > 0 ? *pitched : nullptr, std::move(*shaped)});
        }
        return sounds;
      },
      std::move(arrived));
  return true;
}

const std::shared_ptr<const AudioClip>& DesktopPadPlayer::ChooseClip(Sound& sound, float strength, float& gain) {
  gain = 1.0f;
  int chosen = -1;
  for (int i = static_cast<int>(sound.layers.size()) - 1; i >= 0 && chosen < 0; --i) {
    if (strength >= sound.layers[i].min && strength <= sound.layers[i].max) chosen = i;
  }
  if (chosen < 0) return sound.clip;
  // The layers of the chosen one's range take turns; the first of them keeps
  // the count.
  std::vector<int> same;
  for (int i = 0; i < static_cast<int>(sound.layers.size()); ++i) {
    if (sound.layers[i].min == sound.layers[chosen].min && sound.layers[i].max == sound.layers[chosen].max)
      same.push_back(i);
  }
  const std::uint32_t turn = sound.turns[same.front()]++;
  const Layer& layer = sound.layers[same[turn % same.size()]];
  gain = layer.gain;
  return layer.clip;
}

void DesktopPadPlayer::Start(const std::string& id, Sound& sound, float vol, bool loop, std::int64_t timeNs,
                             float strength) {
  Mixer* mixer = ActiveMixer();
  if (!mixer || !sound.clip) return;
  if (sound.choke != 0) {
    // A closed hat silences the open one: every other pad of the number, from
    // the strike's own sample, with the mixer's short fade.
    for (auto& [otherId, other] : bank_) {
      if (otherId == id || other.choke != sound.choke || other.tag == 0) continue;
      mixer->MainChannel().Send(MixerCommand{.kind = MixerCommand::Kind::Stop, .tag = other.tag}, nullptr, timeNs);
      other.isLooping = false;
    }
  }
  if (sound.tag == 0) sound.tag = mixer->NewTag();
  float layerGain = 1.0f;
  const std::shared_ptr<const AudioClip>& clip = ChooseClip(sound, strength, layerGain);
  MixerCommand command{.kind = MixerCommand::Kind::Start,
                       .loop = loop,
                       .primary = loop,
                       .tag = sound.tag,
                       .gain = std::max(vol, 0.0f) * layerGain};
  mixer->MainChannel().Send(command, clip, timeNs);
  if (loop && sound.decayMs > 0) {
    // The clip fades at the decay already; the loop must not come round again.
    mixer->MainChannel().Send(MixerCommand{.kind = MixerCommand::Kind::StopPrimary, .tag = sound.tag}, nullptr,
                              timeNs + std::int64_t{sound.decayMs} * 1'000'000);
  }
}

void DesktopPadPlayer::Play(const std::string& id, float vol) {
  if (Mixer* mixer = ActiveMixer()) Play(id, vol, mixer->NowNs());
}

void DesktopPadPlayer::PlayLoop(const std::string& id, float vol) {
  if (Mixer* mixer = ActiveMixer()) PlayLoop(id, vol, mixer->NowNs());
}

void DesktopPadPlayer::Play(const std::string& id, float vol, std::int64_t arrivalNs, float strength) {
  if (isDestroyed_) return;
  auto it = bank_.find(id);
  if (it == bank_.end()) return;
  Start(id, it->second, vol, false, arrivalNs, strength);
}

void DesktopPadPlayer::PlayLoop(const std::string& id, float vol, std::int64_t arrivalNs, float strength) {
  if (isDestroyed_) return;
  auto it = bank_.find(id);
  if (it == bank_.end()) return;
  Sound& sound = it->second;
  Mixer* mixer = ActiveMixer();
  if (!mixer) return;
  // The loop is the id's primary voice: retriggering replaces it, and the
  // id's one-shots ring on. Stop and start carry one time, so the old loop
  // fades out from the very sample the new one begins at.
  if (sound.isLooping && sound.tag != 0) {
    mixer->MainChannel().Send(MixerCommand{.kind = MixerCommand::Kind::StopPrimary, .tag = sound.tag}, nullptr,
                              arrivalNs);
  }
  Start(id, sound, vol, true, arrivalNs, strength);
  sound.isLooping = true;
}

void DesktopPadPlayer::Stop(const std::string& id) {
  auto it = bank_.find(id);
  if (it == bank_.end()) return;
  Sound& sound = it->second;
  Mixer* mixer = ActiveMixer();
  if (mixer && sound.tag != 0)
    mixer->MainChannel().Send(MixerCommand{.kind = MixerCommand::Kind::Stop, .tag = sound.tag});
  sound.isLooping = false;
}

void DesktopPadPlayer::PlayTest(const std::string& path) {
  if (isDestroyed_) return;
  std::weak_ptr<bool> alive = alive_;
  AudioClip::Load(path, [this, alive, path](Result<std::shared_ptr<const AudioClip>> clip) {
    if (!alive.lock() || isDestroyed_) return;
    if (!clip) {
      Log::Warning("Pad player cannot play " + path + ": " + clip.error().message);
      return;
    }
    Mixer* mixer = ActiveMixer();
    if (!mixer) return;
    if (testTag_ == 0) testTag_ = mixer->NewTag();
    // The channel holds the clip until the voice has played out.
    mixer->MainChannel().Send(MixerCommand{.kind = MixerCommand::Kind::Start, .tag = testTag_}, *clip, mixer->NowNs());
  });
}

void DesktopPadPlayer::Release() {
  if (isDestroyed_) return;
  isDestroyed_ = true;
  if (Mixer* mixer = ActiveMixer()) {
    for (auto& [id, sound] : bank_) {
      if (sound.tag != 0) mixer->MainChannel().Send(MixerCommand{.kind = MixerCommand::Kind::Stop, .tag = sound.tag});
    }
    if (testTag_ != 0) mixer->MainChannel().Send(MixerCommand{.kind = MixerCommand::Kind::Stop, .tag = testTag_});
  }
  bank_.clear();
  pitchedCache_.clear();
}

void RegisterDesktopPadPlayer(BridgeRegistry& registry, const std::string& className) {
  registry.Register(className, std::make_shared<DesktopPadPlayer>());
}

}  // namespace dp
