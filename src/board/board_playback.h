#pragma once

#include <memory>
#include <optional>
#include <string>

#include "board/board_links.h"
#include "board/playing.h"
#include "board/records.h"
#include "services/engine/tracked.h"
#include "services/engine/weak_handle.h"

namespace dp {

class AudioClip;
class AudioSource;
class BoardPads;
class Node;

// What the board plays besides the pads, with the play, stop and record
// buttons: a song, a MIDI file through the media player, or a saved take
// played back on the pads at its times. The song and MIDI lists and the take
// list start their plays here. Main thread only.
class BoardPlayback : public Tracked {
 public:
  BoardPlayback(const BoardLinks& links, BoardPads& pads) : links_(links), pads_(pads) {}
  BoardPlayback(const BoardPlayback&) = delete;
  BoardPlayback& operator=(const BoardPlayback&) = delete;

  // --- links set up with the screen
  WeakHandle<Node> btnPlay;
  WeakHandle<Node> btnStop;
  std::shared_ptr<AudioSource> sourcePlay;

  // --- state
  Playing playing = Playing::None;
  std::optional<Records> recorded;
  float timePlayRecorded = 0;
  int posRec = 0;

  // Once a frame: ends a song that has stopped sounding, walks a take.
  void Update();

  void btnClickPlay();
  void btnClickStop();
  void btnStartRecorder();
  void OnChagneVolMusic(float vol);
  void PlayItemRecorded(const std::optional<Records>& records);
  void PlayMidi(const std::string& path);
  void EventMidiPlayer(const std::string& message);
  void PlaySong(std::shared_ptr<const AudioClip> clip);
  void CloseAllDialog();

  void ShowPlayButton(bool show);
  void StopMusicSource();
  bool IsRecording() const;

 private:
  void PlayNextRecord();

  const BoardLinks& links_;
  BoardPads& pads_;
};

}  // namespace dp
