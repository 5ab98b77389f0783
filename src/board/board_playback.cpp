/*
 * Keeps one state, `playing`, for what sounds besides the pads, and swaps the play and stop
 * buttons to match. Songs and takes set the state as they start; a MIDI file changes it only when
 * the player's messages reach EventMidiPlayer. Update then watches for the end of a song or feeds
 * a take's events to the pads, frame by frame. Recording is not part of `playing`: it is asked of
 * the recorder each time, since a take can be recorded while a song sounds.
 */
#include "board/board_playback.h"

#include <utility>

#include "board/board_pads.h"
#include "board/drum_item.h"
#include "platform/api_ads.h"
#include "platform/ask_ads.h"
#include "platform/prefs.h"
#include "services/audio/audio_source.h"
#include "services/engine/engine.h"
#include "services/engine/node.h"
#include "services/files/files.h"

namespace dp {
namespace {

constexpr double kSongStartDelay = 1.0;

// The fallback also serves when there is no preference store at all.
float StoredFloat(const std::string& key, float fallback) {
  return Prefs::HasCurrent() ? Prefs::Current().GetFloat(key, fallback) : fallback;
}

void Interstitial() { AskAds("interstitial", ApiAds::ShowInterstitialAds()); }

void SetActive(const WeakHandle<Node>& node, bool active) {
  if (Node* target = node.Get()) target->SetActive(active);
}

}  // namespace

void BoardPlayback::Update() {
  if (playing == Playing::Song) {
    const bool isSounding = sourcePlay && sourcePlay->IsPlaying();
    // A running recording holds the song state after the song runs out, so the play button does
    // not return in mid-take. With no source set, the state ends on the next frame.
    if (!isSounding && !IsRecording()) {
      playing = Playing::None;
      Interstitial();
      ShowPlayButton(true);
    }
  } else if (playing == Playing::PlayRecorded) {
    PlayNextRecord();
  }
}

// Sends at most one event per call, so events with equal times go out on successive frames. When
// the clock reaches timeLength, time and position return to 0 and the take repeats until it is
// stopped; once the last event is sent, the calls just wait for that moment.
void BoardPlayback::PlayNextRecord() {
  if (!recorded) return;
  timePlayRecorded += static_cast<float>(Engine::Current().DeltaTime());
  if (timePlayRecorded >= recorded->timeLength) {
    timePlayRecorded = 0;
    posRec = 0;
  }
  if (posRec < 0 || static_cast<std::size_t>(posRec) >= recorded->itemRecord.size()) return;
  const Record& event = recorded->itemRecord[static_cast<std::size_t>(posRec)];
  if (timePlayRecorded < event.time) return;
  ++posRec;
  // Group switches are stored among the strikes under these two ids, so they must be told apart
  // before the id is looked up as a pad. An id with no pad is skipped, its position already
  // advanced.
  if (event.idDrum == "PADS_1") {
    pads_.SetPadsToGroup_1();
  } else if (event.idDrum == "PADS_2") {
    pads_.SetPadsToGroup_2();
  } else if (DrumItem* pad = pads_.FindPad(event.idDrum)) {
    if (event.Play) {
      pad->SendTouchRec(false, event.strength);
    } else {
      pad->SendStopTouchRec();
    }
  }
}

void BoardPlayback::PlayItemRecorded(const std::optional<Records>& records) {
  if (!records || records->itemRecord.empty()) return;
  ShowPlayButton(false);
  CloseAllDialog();
  Interstitial();
  recorded = records;
  timePlayRecorded = 0;
  posRec = 0;
  playing = Playing::PlayRecorded;
}

void BoardPlayback::btnClickPlay() {
  pads_.StopAllPads();
  if (auto* dialogs = links_.dialogController.Get()) dialogs->ShowPlayDialog(true);
}

void BoardPlayback::btnStartRecorder() {
  pads_.StopAllPads();
  auto* recorder = links_.recordController.Get();
  if (!recorder || recorder->IsTakeRunning()) return;
  recorder->StartRecord();
  // Puts the group shown at the head of the take, so that playback opens on the same pads. It has
  // to follow StartRecord, which begins the take.
  recorder->AddDrumTouched(pads_.groupActive == 1 ? "PADS_1" : "PADS_2", false, 1);
  ShowPlayButton(false);
}

void BoardPlayback::btnClickStop() {
  pads_.StopAllPads();
  ShowPlayButton(true);
  auto* midi = links_.midiPlayerController.Get();
  const bool isSourcePlaying = sourcePlay && sourcePlay->IsPlaying();
  // Recording is tested first because it can overlap a song or MIDI file; this branch ends all of
  // them together.
  if (IsRecording()) {
    links_.recordController->StopRecording();
    StopMusicSource();
    if (midi) midi->Stop();
  } else if (playing == Playing::PlayRecorded) {
    if (midi) midi->Stop();
    StopMusicSource();
  } else if (isSourcePlaying) {
    StopMusicSource();
    if (midi) midi->Stop();
  } else if (playing == Playing::Midi) {
    if (midi) midi->Stop();
  } else {
    // Nothing was playing, so no ad is asked for; the pads are silenced and the play button shown
    // all the same.
    return;
  }
  playing = Playing::None;
  Interstitial();
}

void BoardPlayback::OnChagneVolMusic(float vol) {
  if (sourcePlay) sourcePlay->SetVolume(vol);
  if (auto* midi = links_.midiPlayerController.Get()) midi->ChangeVolume(vol);
}

void BoardPlayback::PlayMidi(const std::string& path) {
  if (!Files::IsFile(path)) return;
  CloseAllDialog();
  // `playing` stays as it is here; the "PLAY" message sets it.
  if (auto* midi = links_.midiPlayerController.Get()) midi->Play(path, StoredFloat("VolumeMusic", 1.0f));
}

void BoardPlayback::EventMidiPlayer(const std::string& message) {
  if (message == "PLAY") {
    playing = Playing::Midi;
    ShowPlayButton(false);
  } else if (message == "FINISH") {
    playing = Playing::None;
    ShowPlayButton(true);
    if (IsRecording()) links_.recordController->StopRecording();
    StopMusicSource();
    Interstitial();
  } else if (message == "ERROR") {
    playing = Playing::None;
    ShowPlayButton(true);
  }
}

void BoardPlayback::PlaySong(std::shared_ptr<const AudioClip> clip) {
  if (!clip) return;
  ShowPlayButton(false);
  CloseAllDialog();
  if (sourcePlay) {
    StopMusicSource();
    sourcePlay->SetClip(nullptr);
    sourcePlay->SetClip(std::move(clip));
    sourcePlay->SetVolume(StoredFloat("VolumeMusic", 1.0f));
    sourcePlay->PlayDelayed(kSongStartDelay);
  }
  playing = Playing::Song;
}

void BoardPlayback::CloseAllDialog() {
  if (auto* dialogs = links_.dialogController.Get()) dialogs->CloseAllDialog();
}

void BoardPlayback::ShowPlayButton(bool show) {
  SetActive(btnPlay, show);
  SetActive(btnStop, !show);
}

void BoardPlayback::StopMusicSource() {
  if (sourcePlay && sourcePlay->IsPlaying()) sourcePlay->Stop();
}

bool BoardPlayback::IsRecording() const {
  const StrikeRecorder* recorder = links_.recordController.Get();
  return recorder && recorder->IsTakeRunning();
}

}  // namespace dp
