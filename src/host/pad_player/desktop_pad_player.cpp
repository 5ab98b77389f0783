#include "host/pad_player/desktop_pad_player.h"

#include <algorithm>
#include <optional>
#include <variant>

#include "services/audio/audio_clip.h"
#include "services/audio/clip_converter.h"
#include "services/audio/mixer.h"
#include "services/engine/worker_pool.h"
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
    return BridgeValue{Load(*path, *id)};
  }
  if (method == "Play" || method == "PlayLoop") {
    auto id = TextArg(args, 0, method);
    auto vol = FloatArg(args, 1, method);
    auto arrival = ArrivalArg(args, 2, method);
    if (!id) return std::unexpected(id.error());
    if (!vol) return std::unexpected(vol.error());
    if (!arrival) return std::unexpected(arrival.error());
    Mixer* mixer = ActiveMixer();
    if (!mixer) return BridgeValue{};
    const std::int64_t arrivalNs = arrival->value_or(mixer->NowNs());
    if (method == "Play") {
      Play(*id, *vol, arrivalNs);
    } else {
      PlayLoop(*id, *vol, arrivalNs);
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

bool DesktopPadPlayer::Load(const std::string& path, const std::string& id) {
  if (isDestroyed_) return false;
  if (auto checked = AudioClip::CheckContainer(path, AudioClip::Type::Wav); !checked) {
    Log::Warning("Pad player cannot load " + id + ": " + checked.error().message);
    return false;
  }
  // Decoding runs on a worker: the board goes on while the kit's sounds
  // arrive, and a file the decoder refuses costs that one pad its sound.
  // When two loads of one id overlap, the last one asked for wins.
  //
  // The worker also converts the sound to the mixer's rate, once, so no tap
  // waits for it and the mix never resamples. As a loop, since any id may be
  // played as one; a one-shot ends in silence and comes out the same.
  const std::uint64_t request = ++nextLoad_;
  bank_[id].pendingLoad = request;
  Mixer* mixer = ActiveMixer();
  const int rate = mixer ? mixer->sampleRate() : 0;
  std::weak_ptr<bool> alive = alive_;
  auto arrived = [this, alive, id, request](Result<std::shared_ptr<const AudioClip>> clip) {
    if (!alive.lock() || isDestroyed_) return;
    auto it = bank_.find(id);
    if (it == bank_.end() || it->second.pendingLoad != request) return;
    it->second.pendingLoad = 0;
    // A mixer that changed while the sound was on its way gets it at its rate.
    if (Mixer* now = ActiveMixer(); clip && now) {
      clip = ClipConverter::ToRate(*clip, now->sampleRate(), ClipConverter::Edges::Wrap);
    }
    if (!clip) {
      Log::Error("Sound not found " + id + ": " + clip.error().message);
      return;
    }
    // A voice of the old sound keeps it alive in the mixer until it has ended.
    it->second.clip = std::move(*clip);
  };
  WorkerPool::Instance().Run<Result<std::shared_ptr<const AudioClip>>>(
      [path, rate] {
        auto clip = AudioClip::Decode(path, AudioClip::Type::Wav);
        if (clip && rate > 0) clip = ClipConverter::ToRate(*clip, rate, ClipConverter::Edges::Wrap);
        return clip;
      },
      std::move(arrived));
  return true;
}

void DesktopPadPlayer::Start(Sound& sound, float vol, bool loop, std::int64_t timeNs) {
  Mixer* mixer = ActiveMixer();
  if (!mixer || !sound.clip) return;
  if (sound.tag == 0) sound.tag = mixer->NewTag();
  MixerCommand command{
      .kind = MixerCommand::Kind::Start, .loop = loop, .primary = loop, .tag = sound.tag, .gain = std::max(vol, 0.0f)};
  mixer->MainChannel().Send(command, sound.clip, timeNs);
}

void DesktopPadPlayer::Play(const std::string& id, float vol) {
  if (Mixer* mixer = ActiveMixer()) Play(id, vol, mixer->NowNs());
}

void DesktopPadPlayer::PlayLoop(const std::string& id, float vol) {
  if (Mixer* mixer = ActiveMixer()) PlayLoop(id, vol, mixer->NowNs());
}

void DesktopPadPlayer::Play(const std::string& id, float vol, std::int64_t arrivalNs) {
  if (isDestroyed_) return;
  auto it = bank_.find(id);
  if (it == bank_.end()) return;
  Start(it->second, vol, false, arrivalNs);
}

void DesktopPadPlayer::PlayLoop(const std::string& id, float vol, std::int64_t arrivalNs) {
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
  Start(sound, vol, true, arrivalNs);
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
}

void RegisterDesktopPadPlayer(BridgeRegistry& registry, const std::string& className) {
  registry.Register(className, std::make_shared<DesktopPadPlayer>());
}

}  // namespace dp
