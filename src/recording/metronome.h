#pragma once

// The metronome of the board screen: on or off (the top bar's toggle), its
// tempo in beats a minute (40 to 240, the setting "MetronomeBpm", 120 unless
// set), its beats a bar (1 to 12, "MetronomeBeats", 4 unless set; the first
// is the accent), the level of its clicks ("MetronomeVolume", 0 to 1) and
// whether a take's WAV export carries the click ("MetronomeInExport", off
// unless set). A stored value out of range is said in the log and held to
// the range; nothing else is lost.
//
// The clicks themselves are the mixer's (ClickTrack): this class only tells it
// when to start, change and stop, so the beat keeps the sample clock and not
// the frame loop. It is off when the screen opens: a click that starts by
// itself would surprise a player.
//
// A count-in restarts the run at once, so the player hears one whole bar
// before the take's first downbeat; the run then goes on in step with the take.
//
// Main thread only.

#include <cstdint>

#include "services/engine/component.h"
#include "services/ui/event.h"

namespace dp {

class Metronome : public Component {
 public:
  static constexpr const char* kBpmKey = "MetronomeBpm";
  static constexpr const char* kBeatsKey = "MetronomeBeats";
  static constexpr const char* kVolumeKey = "MetronomeVolume";
  static constexpr const char* kInExportKey = "MetronomeInExport";
  static constexpr int kDefaultBpm = 120;
  static constexpr int kDefaultBeats = 4;
  static constexpr float kDefaultVolume = 1.0f;

  void Start() override;
  void OnDestroy() override;

  bool IsOn() const { return isOn_; }
  void SetOn(bool on);
  int bpm() const { return bpm_; }
  int beatsPerBar() const { return beatsPerBar_; }
  float volume() const { return volume_; }
  bool isInExport() const { return isInExport_; }
  // Each is held to its range, stored, and heard from the next beat on.
  void SetBpm(int bpm);
  void SetBeatsPerBar(int beats);
  void SetVolume(float volume);
  void SetInExport(bool inExport);

  // Restarts the clicks now with an accent and gives the time of the
  // downbeat one bar later, on the mixer's clock (ns). The metronome must be on.
  std::int64_t CountIn();
  // Now on the mixer's clock, in ns.
  static std::int64_t NowNs();
  // From a beat to the next, in ns, as the mixer places them (to the sample).
  std::int64_t BeatsNs(int beats) const;

  // Runs whenever something above changes, for the views.
  Event<> onChanged;

 private:
  void Load();
  void Store(const char* key, int value);
  void SendStart(std::int64_t atNs);
  void SendChange();

  bool isOn_ = false;
  int bpm_ = kDefaultBpm;
  int beatsPerBar_ = kDefaultBeats;
  float volume_ = kDefaultVolume;
  bool isInExport_ = false;
  bool isLoaded_ = false;
};

}  // namespace dp
