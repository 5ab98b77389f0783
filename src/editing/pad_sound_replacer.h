#pragma once

#include <functional>
#include <memory>
#include <string>

#include <vector>

#include "kits/foreign_kit.h"
#include "services/audio/audio_clip.h"
#include "services/engine/component.h"
#include "services/engine/task.h"
#include "services/engine/weak_handle.h"

namespace dp {

class BoardEditMode;
class DrumItem;
class KitController;
class LogicDrumAudio;

// Makes an audio file the sound of the pad being edited: the file becomes
// the pad's WAV in the kit in use and the pad is reloaded. The pad edit
// dialog and the sound picker share it.
//
// On a device with little memory (2800 MB or less) the file is decoded and
// re-encoded in the app with its own channels and rate; above that it goes
// to the audio converter, which writes a mono 16-bit 44100 Hz WAV into a
// temporary file beside the pad's, and only a whole result replaces the old
// sound. Either way the pad keeps its old sound when anything fails.
//
// The pad, its file and its loop flag are taken when the replacement starts:
// a conversion that reports after the dialog closed still reloads the pad it
// was started for. Every replaced sound is a step of the kit's history
// (KitHistory): whoever calls Replace, the old sound can come back.
// Main thread only.
class PadSoundReplacer : public Component {
 public:
  static constexpr int kMaxMemoryForReencodeMB = 2800;
  // The converter's output beside the pad sounds; no pad sound has this name.
  static constexpr const char* kTemporaryFile = "convert_pad_sound.wav";

  WeakHandle<BoardEditMode> boardEditMode;
  WeakHandle<KitController> kitController;
  WeakHandle<LogicDrumAudio> logicDrumAudio;

  // Replaces the edited pad's sound from source; without an edited pad or a
  // kit in use nothing happens.
  void Replace(const std::string& source);
  // The same for a pad of the board, edited or not (a sound dropped onto it).
  void Replace(const std::string& source, DrumItem& pad);
  // Makes source a sound of the kit at target the same way, without loading
  // it under a pad (a pad's layer), as a step of the kit's history called
  // what; onWritten runs once target holds it whole. On failure the user is
  // told, target is left as it was and onWritten never runs.
  void ConvertTo(const std::string& source, const std::string& target, const std::string& what,
                 std::function<void()> onWritten);

  // The conversion under way, null when none runs; the bar of long work
  // shows it. Neither the program's decoder nor the converter tells how far
  // it is, so it is never measured.
  std::shared_ptr<const ImportProgress> Progress() const { return running_.empty() ? nullptr : running_.back(); }
  // Stops the conversion under way: the pad's sound, the kit document and
  // its history stay as they were, and no temporary file is left.
  void Cancel();

  // Decodes path as type and hands the clip to onDone when it loaded whole;
  // a file that does not decode is logged and onDone never runs.
  Task LoadSound(std::string path, std::function<void(std::shared_ptr<const AudioClip>)> onDone, AudioClip::Type type);
  // Writes clip as a 16-bit PCM WAV at pathAudio (replaced only when whole)
  // and reloads idDrum from it.
  void SaveAudioToWav(const std::shared_ptr<const AudioClip>& clip, const std::string& idDrum,
                      const std::string& pathAudio, bool isLoop);

 private:
  using Written = std::function<void()>;
  void Reencode(const std::string& source, const std::string& target, const std::string& what, Written onWritten);
  void Convert(const std::string& source, const std::string& target, const std::string& what, Written onWritten);
  // The clip as a 16-bit PCM WAV at path, replaced only when whole, a step of
  // the kit's history; false, with the user told, when it cannot be.
  static bool WriteWav(const std::shared_ptr<const AudioClip>& clip, const std::string& path, const std::string& what);
  // What a replaced pad sound does once written: the pad is reloaded.
  Written ReloadPad(const std::string& idDrum, const std::string& path, bool isLoop);
  LogicDrumAudio* Audio() const;
  static Task ReencodeTask(WeakHandle<PadSoundReplacer> self, std::shared_ptr<ImportProgress> progress,
                           std::string source, AudioClip::Type type, std::string target, std::string what,
                           Written onWritten);
  // The progress of a conversion that starts now.
  std::shared_ptr<ImportProgress> BeginProgress();
  void EndProgress(const std::shared_ptr<ImportProgress>& progress);

  // Decodes in the program may overlap; the converter runs one job at a time.
  std::vector<std::shared_ptr<ImportProgress>> running_;
  std::shared_ptr<ImportProgress> converting_;
  std::string temporary_;  // the converter's output of converting_
};

}  // namespace dp
