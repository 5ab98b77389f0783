#pragma once

#include <string>

#include "editing/midi_learn.h"
#include "services/engine/component.h"
#include "services/engine/weak_handle.h"
#include "services/image/color.h"

namespace dp {

class ImageView;
class TextLabel;

// LEARN on the pad edit dialog: shows the MIDI notes that play the pad, and
// while learning waits for the next note of the controller, which then plays
// this pad (taken from another pad if it played one, and the dialog says so).
// LEARN again, or the dialog closing, stops the wait. Sits on the dialog's
// node; the screen hands it the button's caption and tint and the notes'
// text. Main thread only.
class PadMidiLearn : public Component {
 public:
  WeakHandle<TextLabel> learnCaption;
  WeakHandle<ImageView> learnTint;
  WeakHandle<TextLabel> notesText;
  Color idleColor = Color::FromBytes(70, 80, 120);
  Color learningColor = Color::FromBytes(200, 60, 60);

  // The dialog opened for pad (a combined id).
  void Show(const std::string& pad);
  void OnClickLearn();
  void Cancel();
  bool IsLearning() const { return isLearning_; }

 private:
  void ShowState(const std::string& message);
  void OnLearned(const Result<MidiLearn::Learned>& learned);
  std::string NotesLine() const;

  std::string pad_;
  bool isLearning_ = false;
};

}  // namespace dp
