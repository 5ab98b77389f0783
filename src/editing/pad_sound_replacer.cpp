/*
 * Turns an audio file into a kit's WAV and, for a pad, loads the result. Replace works out the
 * target path and a reload callback, ConvertTo picks in-app decoding or the external converter,
 * and both routes end by writing the target and then running the callback. Each asynchronous job
 * holds a shared progress entry whose cancelled flag is checked once the wait is over, so a late
 * result changes nothing. A history change is begun before the target is overwritten and recorded
 * only after the write succeeded.
 */
#include "editing/pad_sound_replacer.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <utility>

#include "board/board_edit_mode.h"
#include "board/drum_item.h"
#include "board/logic_drum_audio.h"
#include "board/native_audio_android.h"
#include "editing/ffmpeg_wrapper.h"
#include "kits/item_kit.h"
#include "kits/kit_controller.h"
#include "kits/kit_history.h"
#include "kits/util_file.h"
#include "platform/toast.h"
#include "services/audio/wav_encoder.h"
#include "services/device/device.h"
#include "services/files/files.h"
#include "services/l10n/localization.h"
#include "services/log/log.h"

namespace dp {
namespace {

// A sound that cannot become the pad's: the pad keeps its old one, and the
// user is told.
void TellNotConverted(const std::string& source, const std::string& why) {
  Log::Error("Pad sound " + source + " cannot be converted: " + why);
  Toast::Show("Audio not support");
}

// The extension with its dot in lower case: "Kick.WAV" gives ".wav", a name without a dot gives an
// empty text. The unsigned char parameter matters, since std::tolower is undefined for negative
// values, which bytes of a non-ASCII name can be.
std::string LowerExtension(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

// Used for log lines only. The switch has no default label, so a compiler can warn when a new clip
// type is not handled; the types without a decoder name fall through to "UNKNOWN".
const char* DecoderName(AudioClip::Type type) {
  switch (type) {
    case AudioClip::Type::Wav:
      return "WAV";
    case AudioClip::Type::Mp3:
      return "MPEG";
    case AudioClip::Type::Ogg:
      return "OGGVORBIS";
    case AudioClip::Type::Flac:
    case AudioClip::Type::Aiff:
    case AudioClip::Type::AnySample:
    case AudioClip::Type::Any:
      break;
  }
  return "UNKNOWN";
}

// The kit folder a pad sound lies in, as the kit names it (with its "/").
std::string KitFolderOf(const std::string& padSound) { return padSound.substr(0, padSound.rfind('/') + 1); }

// The converter writes mono 16-bit at 44100 Hz: its output's length by its
// size, with room for a header.
constexpr double kConvertedBytesPerSecond = 44100.0 * 2;
// Added to the sample bytes of the longest allowed sound. One second is 44100 samples of 2 bytes,
// so 88200 bytes; ten seconds come to 882000, and the limit for them would be 886096.
constexpr std::uintmax_t kConvertedHeaderRoom = 4096;

// Judges by file size alone, without decoding, so it holds only for the converter's fixed format.
// A size exactly at the limit passes. When the size cannot be read the answer is false, and the
// caller goes on to the move, which reports its own failure.
bool IsLongerThanAPadPlays(const std::string& converted) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(converted, error);
  return !error &&
         size > static_cast<std::uintmax_t>(AudioClip::kMaxSeconds * kConvertedBytesPerSecond) + kConvertedHeaderRoom;
}

// Call it while the old sound still lies at its path, and hand the result to Record only when the
// new one is in place; on failure the change is simply dropped. The folder keeps its slash:
// "kits/a/kick.wav" belongs to "kits/a/".
KitHistory::Change BeginSoundChange(const std::string& sound, const std::string& what) {
  return KitHistory::Current().Begin(KitFolderOf(sound), {sound}, what);
}

}  // namespace

LogicDrumAudio* PadSoundReplacer::Audio() const { return logicDrumAudio.Get(); }

void PadSoundReplacer::Replace(const std::string& source) {
  const BoardEditMode* board = boardEditMode.Get();
  DrumItem* pad = board ? board->drumEdit.Get() : nullptr;
  if (pad) Replace(source, *pad);
}

void PadSoundReplacer::Replace(const std::string& source, DrumItem& pad) {
  KitController* kits = kitController.Get();
  ItemKit* kit = kits ? kits->GetKitInUse() : nullptr;
  if (!kit) return;
  const std::string idDrum = pad.idWithGroup();
  const std::string target = kit->GetAudioClipPath(idDrum);
  // The callback holds copies of the id, path and loop flag and no reference to the pad, which may
  // be gone by the time the conversion ends.
  ConvertTo(source, target, "sound of " + idDrum, ReloadPad(idDrum, target, pad.loop()));
}

void PadSoundReplacer::ConvertTo(const std::string& source, const std::string& target, const std::string& what,
                                 std::function<void()> onWritten) {
  // The routes differ in what they accept: Reencode refuses extensions other than .wav, .mp3 and
  // .ogg, while Convert passes the file on whatever its name.
  if (Device::Instance().TotalMemoryMB() <= kMaxMemoryForReencodeMB) {
    Reencode(source, target, what, std::move(onWritten));
  } else {
    Convert(source, target, what, std::move(onWritten));
  }
}

// The callback may run after this component is destroyed, so it captures a weak handle and not
// this; it then does nothing.
PadSoundReplacer::Written PadSoundReplacer::ReloadPad(const std::string& idDrum, const std::string& path, bool isLoop) {
  WeakHandle<PadSoundReplacer> self(this);
  return [self, idDrum, path, isLoop] {
    PadSoundReplacer* replacer = self.Get();
    LogicDrumAudio* audio = replacer ? replacer->Audio() : nullptr;
    // The stream is restarted only when LoadAudio reports success.
    if (audio && audio->LoadAudio(path, idDrum, isLoop)) NativeAudioAndroid::RestartAudioStream();
  };
}

void PadSoundReplacer::Reencode(const std::string& source, const std::string& target, const std::string& what,
                                Written onWritten) {
  // The extension alone picks the decoder; the content is not looked at here. An unknown one
  // returns before BeginProgress, so no progress entry is left behind.
  const std::string extension = LowerExtension(source);
  AudioClip::Type type = AudioClip::Type::Any;
  if (extension == ".wav") {
    type = AudioClip::Type::Wav;
  } else if (extension == ".mp3") {
    type = AudioClip::Type::Mp3;
  } else if (extension == ".ogg") {
    type = AudioClip::Type::Ogg;
  } else {
    Toast::Show("Audio not support");
    return;
  }
  StartTask(ReencodeTask(WeakHandle<PadSoundReplacer>(this), BeginProgress(), source, type, target, what,
                         std::move(onWritten)));
}

// Static, with every parameter by value: the coroutine can outlive both the caller's strings and
// the replacer, so it reaches the replacer only through the weak handle.
Task PadSoundReplacer::ReencodeTask(WeakHandle<PadSoundReplacer> self, std::shared_ptr<ImportProgress> progress,
                                    std::string source, AudioClip::Type type, std::string target, std::string what,
                                    Written onWritten) {
  Log::Info("Load " + source + " type: " + DecoderName(type));
  const std::string url = "file://" + source;
  auto clip = co_await AudioClip::Loaded(url, type);
  // Ended before any of the checks, so every way out has removed the entry. After Cancel it is
  // already gone and this changes nothing.
  if (PadSoundReplacer* replacer = self.Get()) replacer->EndProgress(progress);
  // Cancel does not interrupt the decoding; it takes effect here. Nothing below suspends, so once
  // past this point the write and the reload run through.
  if (progress->cancelled) {
    Log::Info("Pad sound " + source + ": conversion cancelled");
    co_return;
  }
  if (!clip) {
    Log::Error("Clip Song null " + url + ": " + clip.error().message);
    TellNotConverted(source, clip.error().message);
    co_return;
  }
  // A load can succeed and still hold a null clip, which is skipped. The callback is optional and
  // runs only after a complete write.
  if (*clip && WriteWav(*clip, target, what) && onWritten) onWritten();
}

// This load has no progress entry, so Progress does not show it and Cancel does not reach it.
Task PadSoundReplacer::LoadSound(std::string path, std::function<void(std::shared_ptr<const AudioClip>)> onDone,
                                 AudioClip::Type type) {
  Log::Info("Load " + path + " type: " + DecoderName(type));
  const std::string url = "file://" + path;
  auto clip = co_await AudioClip::Loaded(url, type);
  if (!clip) {
    Log::Error("Clip Song null " + url + ": " + clip.error().message);
    TellNotConverted(path, clip.error().message);
    co_return;
  }
  if (*clip && onDone) onDone(std::move(*clip));
}

bool PadSoundReplacer::WriteWav(const std::shared_ptr<const AudioClip>& clip, const std::string& path,
                                const std::string& what) {
  // Only mono and stereo are written. The check comes before the history change, so a refused clip
  // never begins one.
  if (!clip || (clip->channels() != 1 && clip->channels() != 2)) {
    Toast::ShowText("Clip not supported!!");
    return false;
  }
  KitHistory::Change change = BeginSoundChange(path, what);
  const Status written = WavEncoder::Write(*clip, path);
  if (!written) {
    Log::Error("Save audio " + path + ": " + written.error().message);
    Toast::ShowText("Error!! " + written.error().message);
    return false;
  }
  KitHistory::Current().Record(std::move(change));
  return true;
}

void PadSoundReplacer::SaveAudioToWav(const std::shared_ptr<const AudioClip>& clip, const std::string& idDrum,
                                      const std::string& pathAudio, bool isLoop) {
  if (!WriteWav(clip, pathAudio, "sound of " + idDrum)) return;
  LogicDrumAudio* audio = Audio();
  if (audio && audio->LoadAudio(pathAudio, idDrum, isLoop)) NativeAudioAndroid::RestartAudioStream();
}

void PadSoundReplacer::Convert(const std::string& source, const std::string& target, const std::string& what,
                               Written onWritten) {
  // In preview the file is copied as it is, within this call, so there is no progress entry and no
  // temporary file.
  if (Device::Instance().IsPreview()) {
    KitHistory::Change change = BeginSoundChange(target, what);
    if (!UtilFile::Copy(source, target)) {
      Log::Error("Copy File Error " + source);
      TellNotConverted(source, "cannot copy it to " + target);
      return;
    }
    KitHistory::Current().Record(std::move(change));
    if (onWritten) onWritten();
    return;
  }
  // Lying in the target's own folder, the finished file can be moved into place without crossing
  // file systems.
  const std::string temporary = (std::filesystem::path(target).parent_path() / kTemporaryFile).string();
  UtilFile::DeleteIfExits(temporary);
  // The converter ends its running job silently when handed a new one.
  if (converting_) EndProgress(converting_);
  converting_ = BeginProgress();
  temporary_ = temporary;
  WeakHandle<PadSoundReplacer> self(this);
  // The first callback receives the converter's report, the second a failure reason. Both hold
  // their own copy of the progress entry: a late report of a replaced job ends only its own entry
  // and leaves the newer job's alone.
  FFMpegWrapper::Mp3ToWavMono(
      source, temporary,
      [self, progress = converting_, source, temporary, target, what,
       onWritten = std::move(onWritten)](const std::string& text) {
        if (PadSoundReplacer* replacer = self.Get()) replacer->EndProgress(progress);
        // A report already on its way when the user cancelled changes nothing.
        if (progress->cancelled) {
          UtilFile::DeleteIfExits(temporary);
          return;
        }
        if (text != "OK") {
          UtilFile::DeleteIfExits(temporary);
          // A conversion the user cancelled needs no word.
          if (text != "CANCEL") TellNotConverted(source, text);
          return;
        }
        // A pad does not load a sound this long: the old one stays.
        if (IsLongerThanAPadPlays(temporary)) {
          UtilFile::DeleteIfExits(temporary);
          TellNotConverted(source, "longer than " + std::to_string(static_cast<int>(AudioClip::kMaxSeconds)) + " s");
          return;
        }
        // Begun only now, when the output has passed its checks and the old sound is still at the
        // target; the move below replaces it.
        KitHistory::Change change = BeginSoundChange(target, what);
        if (const Status moved = Files::Move(temporary, target); !moved) {
          Log::Error("Replace pad sound " + target + ": " + moved.error().message);
          UtilFile::DeleteIfExits(temporary);
          TellNotConverted(source, moved.error().message);
          return;
        }
        KitHistory::Current().Record(std::move(change));
        if (onWritten) onWritten();
      },
      [self, progress = converting_, source, temporary](const std::string& why) {
        if (PadSoundReplacer* replacer = self.Get()) replacer->EndProgress(progress);
        UtilFile::DeleteIfExits(temporary);
        if (!progress->cancelled) TellNotConverted(source, why);
      },
      nullptr);
}

std::shared_ptr<ImportProgress> PadSoundReplacer::BeginProgress() {
  auto progress = std::make_shared<ImportProgress>();
  progress->isMeasured = false;
  // The newest entry goes to the back, the one Progress returns. The pointer also serves as the
  // job's identity.
  running_.push_back(progress);
  return progress;
}

// Harmless to repeat: an entry that is already gone matches nothing.
void PadSoundReplacer::EndProgress(const std::shared_ptr<ImportProgress>& progress) {
  std::erase(running_, progress);
  if (converting_ == progress) {
    // Convert passes converting_ itself, so after this reset progress may be null and must not be
    // read again.
    converting_.reset();
    temporary_.clear();
  }
}

void PadSoundReplacer::Cancel() {
  if (running_.empty()) return;
  Log::Info("Pad sound conversion cancelled");
  // The flags are set before the converter is stopped, so a report that arrives meanwhile already
  // finds its job cancelled. The callbacks keep their entries alive after running_ is cleared.
  for (const auto& progress : running_) progress->cancelled = true;
  if (converting_) {
    // The converter ends its process and waits for it; whatever it wrote
    // before goes.
    FFMpegWrapper::Cancel();
    UtilFile::DeleteIfExits(temporary_);
  }
  running_.clear();
  converting_.reset();
  temporary_.clear();
}

}  // namespace dp
