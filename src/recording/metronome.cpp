/*
 * Holds the metronome's settings and on/off state, and drives the mixer's click by sending it
 * timed commands. Settings load lazily from the preferences, so every public setter calls Load
 * first and a later load cannot overwrite a new value. Changes are clamped, stored, sent to a
 * running click and announced through onChanged.
 */
#include "recording/metronome.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/prefs.h"
#include "services/audio/click_track.h"
#include "services/audio/mixer.h"
#include "services/engine/engine.h"
#include "services/log/log.h"

namespace dp {
namespace {

// An out-of-range stored value is replaced by the fallback, not clamped: a bad tempo becomes the
// default, not the nearest limit.
int HeldInRange(const char* key, int value, int low, int high, int fallback) {
  if (value >= low && value <= high) return value;
  Log::Warning(std::string(key) + " " + std::to_string(value) + " is outside " + std::to_string(low) + "…" +
               std::to_string(high) + ", using " + std::to_string(fallback));
  return fallback;
}

}  // namespace

void Metronome::Start() { Load(); }

// Stops the click with the component, as the mixer would otherwise keep sounding it.
void Metronome::OnDestroy() { SetOn(false); }

void Metronome::Load() {
  // Without a store the flag stays false, so a later call tries again.
  if (isLoaded_ || !Prefs::HasCurrent()) return;
  // Set before onChanged runs, so a listener that calls a setter does not load again.
  isLoaded_ = true;
  const SettingsStore& store = Prefs::Current();
  bpm_ =
      HeldInRange(kBpmKey, store.GetInt(kBpmKey, kDefaultBpm), ClickTrack::kMinBpm, ClickTrack::kMaxBpm, kDefaultBpm);
  beatsPerBar_ = HeldInRange(kBeatsKey, store.GetInt(kBeatsKey, kDefaultBeats), ClickTrack::kMinBeatsPerBar,
                             ClickTrack::kMaxBeatsPerBar, kDefaultBeats);
  const float volume = store.GetFloat(kVolumeKey, kDefaultVolume);
  volume_ = std::isfinite(volume) && volume >= 0 && volume <= 1 ? volume : kDefaultVolume;
  // NaN differs from every number, so this also reports a stored NaN.
  if (volume_ != volume) Log::Warning(std::string(kVolumeKey) + " is outside 0…1, using 1");
  isInExport_ = store.GetInt(kInExportKey, 0) != 0;
  onChanged.Invoke();
}

// Uses the mixer's clock so that command times match the audio; engine time stands in when there
// is no mixer.
std::int64_t Metronome::NowNs() {
  if (const Mixer* mixer = Mixer::Current()) return mixer->NowNs();
  return static_cast<std::int64_t>(std::llround(Engine::Current().Time() * 1e9));
}

// Goes through whole sample offsets at the mixer's rate, so the result has the same rounding as a
// click placed by BeatOffset.
std::int64_t Metronome::BeatsNs(int beats) const {
  const Mixer* mixer = Mixer::Current();
  const int rate = mixer ? mixer->sampleRate() : 44100;
  return static_cast<std::int64_t>(
      std::llround(static_cast<double>(ClickTrack::BeatOffset(beats, bpm_, rate)) * 1e9 / rate));
}

void Metronome::SetOn(bool on) {
  Load();
  if (on == isOn_) return;
  isOn_ = on;
  if (on) {
    SendStart(NowNs());
  } else if (Mixer* mixer = Mixer::Current()) {
    (void)mixer->SendClick({.kind = ClickCommand::Kind::Stop, .timeNs = mixer->NowNs()});
  }
  onChanged.Invoke();
}

// Restarts the click even when it is already on, so the bar begins now, and returns when that bar
// ends: 4 beats at 120 bpm give now + 2,000,000,000 ns.
std::int64_t Metronome::CountIn() {
  Load();
  const std::int64_t now = NowNs();
  isOn_ = true;
  SendStart(now);
  onChanged.Invoke();
  return now + BeatsNs(beatsPerBar_);
}

void Metronome::SetBpm(int bpm) {
  Load();
  bpm = std::clamp(bpm, ClickTrack::kMinBpm, ClickTrack::kMaxBpm);
  // Compared after clamping, so pushing past a limit already reached neither writes to disk nor
  // notifies.
  if (bpm == bpm_) return;
  bpm_ = bpm;
  Store(kBpmKey, bpm);
  SendChange();
}

void Metronome::SetBeatsPerBar(int beats) {
  Load();
  beats = std::clamp(beats, ClickTrack::kMinBeatsPerBar, ClickTrack::kMaxBeatsPerBar);
  if (beats == beatsPerBar_) return;
  beatsPerBar_ = beats;
  Store(kBeatsKey, beats);
  SendChange();
}

void Metronome::SetVolume(float volume) {
  Load();
  // NaN would pass through clamp unchanged, so non-finite input becomes the default first.
  volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : kDefaultVolume;
  if (volume == volume_) return;
  volume_ = volume;
  if (Prefs::HasCurrent()) {
    Prefs::Current().SetFloat(kVolumeKey, volume);
    if (auto flushed = Prefs::Current().Flush(); !flushed)
      Log::Error("Save " + std::string(kVolumeKey) + ": " + flushed.error().message);
  }
  SendChange();
}

void Metronome::SetInExport(bool inExport) {
  Load();
  if (inExport == isInExport_) return;
  isInExport_ = inExport;
  Store(kInExportKey, inExport ? 1 : 0);
  onChanged.Invoke();
}

void Metronome::Store(const char* key, int value) {
  if (!Prefs::HasCurrent()) return;
  Prefs::Current().SetInt(key, value);
  // A failed flush is only logged; the new value stays in use for this session.
  if (auto flushed = Prefs::Current().Flush(); !flushed)
    Log::Error("Save " + std::string(key) + ": " + flushed.error().message);
}

void Metronome::SendStart(std::int64_t atNs) {
  if (Mixer* mixer = Mixer::Current()) {
    (void)mixer->SendClick(
        {.kind = ClickCommand::Kind::Start, .bpm = bpm_, .beatsPerBar = beatsPerBar_, .gain = volume_, .timeNs = atNs});
  }
}

// Only a running click gets the command, but listeners are told either way; a stopped one picks up
// the values at its next SendStart.
void Metronome::SendChange() {
  if (Mixer* mixer = Mixer::Current(); mixer && isOn_) {
    (void)mixer->SendClick({.kind = ClickCommand::Kind::Change,
                            .bpm = bpm_,
                            .beatsPerBar = beatsPerBar_,
                            .gain = volume_,
                            .timeNs = mixer->NowNs()});
  }
  onChanged.Invoke();
}

}  // namespace dp
