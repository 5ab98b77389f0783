#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "board/json_item_pad.h"
#include "services/engine/component.h"

namespace dp {

class AudioClip;
class AudioSource;

// The pad sound player: every pad sound is loaded, played and stopped here,
// addressed by the pad's combined id (pads_1_a0). In device mode each request
// goes to the native low-latency player through NativeAudioAndroid; in preview
// mode the player decodes the WAV files itself and plays them on engine audio
// sources. The mode is fixed for the whole run (Device run mode). One instance
// lives on the board screen. Main thread only.
class LogicDrumAudio : public Component {
 public:
  LogicDrumAudio();
  ~LogicDrumAudio() override;

  // True when the sound was (or, in preview mode, is being) loaded. Every
  // load of id carries the shaping last set for it.
  bool LoadAudio(const std::string& path, const std::string& id, bool isLoop);
  // The pad's pitch, pan, cuts, decay, choke and layers (files of the folder
  // its sound is in) for the loads of id from now on; a pad without them
  // loads as before.
  void SetShaping(const std::string& id, const JsonItemPad& pad);
  // Plays id at gain vol, heard the mixer's fixed delay after arrivalNs (on
  // the mixer's clock), struck at strength (it picks the pad's layer).
  void OneShot(const std::string& id, float vol, bool isLoop, std::int64_t arrivalNs, float strength = 1.0f);
  void StopAudio(const std::string& id);
  void OneShootTest(const std::string& path);
  void ClearClipData();

  bool IsPreviewMode() const { return isPreview_; }

 private:
  using ClipDone = std::function<void(std::shared_ptr<const AudioClip>)>;

  // Requests path as a WAV clip and hands the decoded clip, or none when it
  // does not decode, to onDone.
  Task LoadAudioPath(std::string pathx, ClipDone onDone);
  void StoreLoop(const std::string& id, std::shared_ptr<const AudioClip> clip);
  void StoreOneShot(const std::string& id, std::shared_ptr<const AudioClip> clip);

  // The player's shaping text of a load of path under id; empty when none.
  std::string ShapingText(const std::string& path, const std::string& id) const;

  bool isPreview_ = false;
  std::map<std::string, JsonItemPad> shaping_;
  // Counts ClearClipData calls, so a clip that arrives after the store was
  // emptied (a load of the previous kit) is dropped instead of stored.
  std::uint64_t generation_ = 0;
  // Preview mode: one-shot clips and one looping source per loop sound.
  std::map<std::string, std::shared_ptr<const AudioClip>> onEditorClip;
  std::map<std::string, std::unique_ptr<AudioSource>> onEditorAudios;
  std::unique_ptr<AudioSource> ownSource_;
};

}  // namespace dp
