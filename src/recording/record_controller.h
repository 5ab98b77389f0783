#pragma once

// The performance recorder of the board screen.
//
// While it records, every pad touch (with the pad's loop flag), every pad stop
// and every switch between the two pad groups is kept with its time, counted
// in frame time from the start. When recording stops the events of a take in
// which a pad was touched are saved as
// one recording file in the data folder, "UserRecord/UserRecord_" + n +
// ".txt", with n one more than the stored "CounterRecorded", which only ever
// grows. The record icon blinks red and white about once a second while a
// recording runs. The board plays recordings back (BoardPlayback::PlayItemRecorded).
//
// A take is never lost on the way out: a quit of the app (its exit button,
// the window's close, SIGTERM and SIGINT all end in the quit notice) and the
// end of the board screen save a running take first, with the same save as
// STOP. A take whose file cannot be written (a full or read-only disk) is
// said to be unsaved and kept, and every later save writes it first.
//
// With the metronome on, REC counts one bar in first: the clicks restart at
// once, the beat of the bar is shown on the count-in view, and the take begins
// on the next downbeat, its times counted from there and its tempo kept with
// it. What is played during the count-in is not in the take; STOP during it
// ends it with nothing recorded. Turning the click off during it begins the
// take at once, without a tempo, as REC with the click off does.
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "board/record.h"
#include "board/records.h"
#include "board/strike_recorder.h"
#include "services/engine/component.h"
#include "services/engine/weak_handle.h"
#include "services/result.h"

namespace dp {

class ImageView;
class KitController;
class Metronome;
class Node;
class TextLabel;

class RecordController : public Component, public StrikeRecorder {
 public:
  static constexpr const char* kFolderName = "UserRecord";
  static constexpr const char* kIdPrefix = "UserRecord_";
  static constexpr const char* kCounterKey = "CounterRecorded";
  static constexpr float kIconBlink = 1.0f;
  static constexpr const char* kSavedToast = "Stop Recording..";
  // Followed by why, as the system says it ("No space left on device").
  static constexpr const char* kNotSavedToast = "Record not saved!! ";
  // A take without a pad touch (REC, then STOP) is not saved.
  static constexpr const char* kEmptyToast = "Nothing recorded";

  // --- links set up with the screen
  WeakHandle<ImageView> iconRecord;
  WeakHandle<KitController> kitController;
  WeakHandle<Metronome> metronome;
  // Shown during a count-in, its label showing the beat of the bar (1, 2, …).
  WeakHandle<Node> countInView;
  WeakHandle<TextLabel> countInBeat;

  // --- state
  bool isRecording = false;
  // Seconds since the start; every event of one frame gets the same time.
  float timeRecording = 0;
  // The events so far, in the order they happened.
  std::vector<Record> listItemRecord;
  float timeChangeIcon = 0;
  bool colorIconRed = false;

  // The local date and time a recording is named after, "yyyy-MM-dd_HH-mm-ss"
  // (to the second, so two takes of one minute can be told apart); tests
  // replace the clock.
  static void SetNow(std::function<std::string()> now);
  static std::string Now();
  // data folder + "/UserRecord/", and the file of a recording id in it.
  static std::string FolderPath();
  static std::string FilePath(const std::string& id);
  // Whether id can name a file of the folder: ids also come from inside
  // recording files and from messages, and one holding a separator or ".."
  // would reach a file elsewhere.
  static Status CheckId(const std::string& id);
  // The recording saved under id; an id that fails CheckId is refused.
  static Result<Records> ReadRecord(const std::string& id);
  // Saves take (one made from another, such as a quantized copy) under a
  // new id, with the same write as STOP: the take with its id, or why not,
  // in the system's words.
  static Result<Records> SaveNewTake(Records take);

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Starts a new recording; nothing while one runs.
  void StartRecord() override;
  // Ends the recording and saves it when a pad was touched; nothing when none
  // runs.
  void StopRecording() override;
  // Both are kept only while recording.
  void AddDrumTouched(const std::string& id, bool isLoop, float strength) override;
  void AddStopDrum(const std::string& id) override;
  // Counting in counts: REC again does nothing, STOP ends it.
  bool IsTakeRunning() const override { return isRecording || isCountingIn_; }
  bool IsCountingIn() const { return isCountingIn_; }
  Result<Records> ReadTake(const std::string& id) const override { return ReadRecord(id); }
  // Ends a running take and saves it, and writes the takes an earlier save
  // could not, without a toast or an ad: the app is on its way out. True when
  // no take is left unsaved.
  bool SaveBeforeExit();
  // Takes that are kept because their file could not be written.
  const std::vector<Records>& UnsavedTakes() const { return unsaved_; }

 private:
  // Ends the take; one with a pad touch joins the takes to write.
  void EndTake();
  Records BuildTake();
  static int SpendId();
  // Writes every take waiting to be written; true when none is left.
  bool WriteTakes();
  void PaintIcon(bool red);
  void BeginRecording();
  // Begins the take once the downbeat has come; shows the beat until then.
  void FollowCountIn();
  void EndCountIn();

  std::vector<Records> unsaved_;
  // Why the last write failed, for the toast.
  std::string writeFailure_;
  // The kit of the take's start, for a take that ends with the screen, when
  // the catalogue may already be gone.
  std::string startKitId_;
  std::string startKitName_;
  bool isEventCapLogged_ = false;
  int quitListener_ = 0;
  bool isCountingIn_ = false;
  std::int64_t countInStartNs_ = 0;
  std::int64_t downbeatNs_ = 0;
  // The group shown when the take begins, as the board reported it at REC.
  std::string groupAtStart_;
  std::optional<float> takeBpm_;
};

}  // namespace dp
