/*
 * Loads, plays and stops pad sounds by id, in one of two ways chosen at construction. In device
 * mode requests are forwarded to NativeAudioAndroid, with any shaping turned into JSON text. In
 * preview mode a load runs as a task that decodes the file, shapes the clip and stores it as a
 * looping source or a one-shot clip, which OneShot later looks up. SetShaping has to come before
 * the LoadAudio it is meant for, because a load takes the shaping as it stands when it starts.
 */
#include "board/logic_drum_audio.h"

#include <utility>

#include "board/native_audio_android.h"
#include "services/audio/audio_clip.h"
#include "services/audio/audio_source.h"
#include "services/audio/clip_shaper.h"
#include "services/device/device.h"
#include "services/files/files.h"
#include "services/json/json.h"
#include "services/log/log.h"

namespace dp {

LogicDrumAudio::LogicDrumAudio() : isPreview_(Device::Instance().IsPreview()) {
  if (isPreview_) ownSource_ = std::make_unique<AudioSource>();
}

LogicDrumAudio::~LogicDrumAudio() = default;

void LogicDrumAudio::SetShaping(const std::string& id, const JsonItemPad& pad) {
  if (pad.HasShaping()) {
    shaping_[id] = pad;
  } else {
    // Erasing matters when an id is reused: otherwise a plain pad would load with the shaping of
    // the pad that had the id before.
    shaping_.erase(id);
  }
}

std::string LogicDrumAudio::ShapingText(const std::string& path, const std::string& id) const {
  auto it = shaping_.find(id);
  if (it == shaping_.end()) return {};
  const JsonItemPad& pad = it->second;
  nlohmann::ordered_json object = pad.ToJson();
  // Only the shaping keys go to the player; these five are the ones ToJson writes for each pad.
  for (const char* key : {"id", "color", "vol", "loop", "text"}) object.erase(key);
  // The layers' files sit beside the pad's own sound, in the kit folder.
  const std::size_t slash = path.find_last_of('/');
  // For \"kits/k1/a0.wav\" the folder is \"kits/k1\"; a path without a slash gives an empty
  // folder.
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
  nlohmann::ordered_json layers = nlohmann::ordered_json::array();
  for (const JsonPadLayer& layer : pad.layers) {
    if (!JsonItemPad::IsPlainFileName(layer.sound)) continue;
    layers.push_back(
        {{"path", Files::Join(folder, layer.sound)}, {"min", layer.min}, {"max", layer.max}, {"gain", layer.gain}});
  }
  // This replaces the list from ToJson, whose entries name a bare file under \"sound\", with
  // entries that give the joined path under \"path\".
  if (!layers.empty()) object["layers"] = std::move(layers);
  return Json::Write(object);
}

bool LogicDrumAudio::LoadAudio(const std::string& path, const std::string& id, bool isLoop) {
  if (!isPreview_) return NativeAudioAndroid::LoadAudio(path, id, ShapingText(path, id));
  if (!Files::IsFile(path)) return false;
  // The callback compares this copy with the counter when the clip arrives. A load started at
  // generation 3 is dropped if ClearClipData has made it 4 meanwhile.
  const std::uint64_t generation = generation_;
  // The task belongs to this component and is stopped with it, so the
  // callback never outlives the player it stores into.
  // Preview mode shapes the sound as it arrives (pitch, pan, start, end,
  // decay); choke numbers and layers are the device player's.
  ClipShape shape;
  if (auto it = shaping_.find(id); it != shaping_.end()) {
    const JsonItemPad& pad = it->second;
    shape = {.pitch = pad.pitch, .pan = pad.pan, .startMs = pad.startMs, .endMs = pad.endMs, .decayMs = pad.decayMs};
  }
  // The shape is captured by value, so a SetShaping call during the load does not alter it.
  StartTask(LoadAudioPath(path, [this, id, isLoop, generation, shape](std::shared_ptr<const AudioClip> clip) {
    if (!clip || generation != generation_) return;
    if (!shape.IsPlain()) {
      auto shaped = ClipShaper::Shape(clip, clip->sampleRate(), shape,
                                      isLoop ? ClipConverter::Edges::Wrap : ClipConverter::Edges::Silence, !isLoop);
      // A clip that cannot be shaped is stored as decoded, so the pad still sounds in preview.
      if (!shaped) {
        Log::Warning("Preview cannot shape " + id + ": " + shaped.error().message);
      } else {
        clip = std::move(*shaped);
      }
    }
    if (isLoop) {
      StoreLoop(id, std::move(clip));
    } else {
      StoreOneShot(id, std::move(clip));
    }
  }));
  return true;
}

void LogicDrumAudio::StoreLoop(const std::string& id, std::shared_ptr<const AudioClip> clip) {
  // An id is kept in one of the two maps at a time. This matters when a pad changes between loop
  // and one-shot, since StopAudio looks among the loops first.
  onEditorClip.erase(id);
  if (auto it = onEditorAudios.find(id); it != onEditorAudios.end()) {
    AudioSource& source = *it->second;
    // A source only takes a new clip at its next Play: restart a sounding loop
    // so the pad keeps playing, now with its new sound.
    const bool wasPlaying = source.IsPlaying();
    source.SetClip(std::move(clip));
    if (wasPlaying) source.Play();
    return;
  }
  auto source = std::make_unique<AudioSource>();
  source->SetClip(std::move(clip));
  source->SetLoop(true);
  onEditorAudios[id] = std::move(source);
}

void LogicDrumAudio::StoreOneShot(const std::string& id, std::shared_ptr<const AudioClip> clip) {
  if (auto it = onEditorAudios.find(id); it != onEditorAudios.end()) {
    // A loop that is still sounding is stopped before its source is destroyed.
    if (it->second->IsPlaying()) it->second->Stop();
    onEditorAudios.erase(it);
  }
  onEditorClip[id] = std::move(clip);
}

// The parameters are taken by value because the coroutine goes on after its caller has returned;
// references to the caller's strings could dangle after the co_await. onDone is called on failure
// too, with a null clip.
Task LogicDrumAudio::LoadAudioPath(std::string pathx, ClipDone onDone) {
  const std::string uri = "file://" + pathx;
  auto clip = co_await AudioClip::Loaded(uri, AudioClip::Type::Wav);
  if (!clip) {
    Log::Error("Clip null " + uri);
    onDone(nullptr);
    co_return;
  }
  onDone(std::move(*clip));
}

void LogicDrumAudio::OneShot(const std::string& id, float vol, bool isLoop, std::int64_t arrivalNs, float strength) {
  if (!isPreview_) {
    if (isLoop) {
      NativeAudioAndroid::PlayLoop(id, vol, arrivalNs, strength);
    } else {
      NativeAudioAndroid::Play(id, vol, arrivalNs, strength);
    }
    return;
  }
  if (isLoop) {
    auto it = onEditorAudios.find(id);
    if (it == onEditorAudios.end()) return;
    AudioSource& source = *it->second;
    source.SetVolume(vol, arrivalNs);
    if (source.IsPlaying()) {
      // Striking a loop that is already sounding rewinds it to its first sample instead of
      // starting it again.
      source.SetTimeSamples(0, arrivalNs);
    } else {
      source.PlayAt(arrivalNs);
    }
    return;
  }
  auto it = onEditorClip.find(id);
  // An id whose clip has not arrived yet, or failed to decode, plays nothing.
  if (it == onEditorClip.end() || !ownSource_) return;
  ownSource_->PlayOneShotAt(it->second, vol, arrivalNs);
}

void LogicDrumAudio::StopAudio(const std::string& id) {
  if (!isPreview_) {
    NativeAudioAndroid::Stop(id);
    return;
  }
  auto it = onEditorAudios.find(id);
  // A loop has its own source; any other id falls back to the one source that plays all preview
  // one-shots.
  AudioSource* source = it != onEditorAudios.end() ? it->second.get() : ownSource_.get();
  if (source && source->IsPlaying()) source->Stop();
}

void LogicDrumAudio::OneShootTest(const std::string& path) {
  if (!isPreview_) {
    NativeAudioAndroid::PlayTes(path);
    return;
  }
  // The clip is played without being stored under an id, so it neither replaces a pad's sound nor
  // depends on the generation.
  StartTask(LoadAudioPath(path, [this](std::shared_ptr<const AudioClip> clip) {
    if (clip && ownSource_) ownSource_->PlayOneShot(std::move(clip), 1.0f);
  }));
}

void LogicDrumAudio::ClearClipData() {
  if (!isPreview_) return;
  // Raising the counter makes loads still in flight discard their clips. The shaping map is left
  // as it is, so later loads of the same ids still use it.
  ++generation_;
  onEditorClip.clear();
  for (auto& [id, source] : onEditorAudios) {
    if (source->IsPlaying()) source->Stop();
  }
  onEditorAudios.clear();
}

}  // namespace dp
