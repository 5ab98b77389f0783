/*
 * Drives the LEARN button as a small state machine with two states, idle and learning, over the
 * shared MidiLearn. A click arms MidiLearn for the shown pad or stops the wait; the result comes
 * back through OnLearned. Each change of state ends in ShowState, which redraws the caption, the
 * tint and the notes line.
 */
#include "editing/pad_midi_learn.h"

#include <algorithm>
#include <cctype>

#include "services/engine/weak_handle.h"
#include "services/log/log.h"
#include "services/ui/image_view.h"
#include "services/ui/text_label.h"

namespace dp {
namespace {

std::string Upper(std::string text) {
  // Taken as unsigned char because std::toupper is undefined for negative values other than EOF,
  // which a plain char can hold.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

}  // namespace

void PadMidiLearn::Show(const std::string& pad) {
  // Must run before pad_ changes: Cancel compares pad_ with the pad MidiLearn is waiting for.
  if (isLearning_) Cancel();
  pad_ = pad;
  ShowState("");
}

std::string PadMidiLearn::NotesLine() const {
  const std::vector<int> notes = MidiLearn::Instance().NotesOf(pad_);
  if (notes.empty()) return "MIDI: no note";
  std::string line = notes.size() == 1 ? "MIDI note " : "MIDI notes ";
  for (std::size_t i = 0; i < notes.size(); ++i) line += (i ? ", " : "") + std::to_string(notes[i]);
  return line;
}

// The message is shown only while idle with an open port; the other two states have fixed texts.
void PadMidiLearn::ShowState(const std::string& message) {
  if (TextLabel* caption = learnCaption.Get()) caption->text = isLearning_ ? "STOP" : "LEARN";
  if (ImageView* tint = learnTint.Get()) tint->color = isLearning_ ? learningColor : idleColor;
  TextLabel* text = notesText.Get();
  if (!text) return;
  if (isLearning_) {
    text->text = "Play a note on the controller";
  } else if (!MidiLearn::Instance().IsOpen()) {
    text->text = "MIDI is off in this run";
  } else {
    text->text = message.empty() ? NotesLine() : NotesLine() + " (" + message + ")";
  }
}

void PadMidiLearn::OnClickLearn() {
  if (isLearning_) {
    Cancel();
    return;
  }
  MidiLearn& learn = MidiLearn::Instance();
  if (!learn.IsOpen() || pad_.empty()) {
    ShowState("");
    return;
  }
  isLearning_ = true;
  WeakHandle<PadMidiLearn> self(this);
  learn.Start(pad_, [self](const Result<MidiLearn::Learned>& learned) {
    if (PadMidiLearn* panel = self.Get()) panel->OnLearned(learned);
  });
  ShowState("");
}

void PadMidiLearn::Cancel() {
  if (!isLearning_) return;
  isLearning_ = false;
  // MidiLearn is shared, so its wait is ended only if it is still for this pad; a later Start for
  // another pad is left running.
  if (MidiLearn::Instance().LearningPad() == pad_) MidiLearn::Instance().Cancel();
  ShowState("");
}

void PadMidiLearn::OnLearned(const Result<MidiLearn::Learned>& learned) {
  // Cleared first, so ShowState draws the idle look with the message. MidiLearn has already
  // dropped its wait by the time it calls here.
  isLearning_ = false;
  if (!learned) {
    Log::Error("MIDI learn for " + pad_ + ": " + learned.error().message);
    ShowState("not saved: " + learned.error().message);
    return;
  }
  const std::string note = std::to_string(learned->note);
  // Learning a note the pad already had counts as learned, not as moved.
  if (learned->previousPad.empty() || learned->previousPad == learned->pad) {
    ShowState("note " + note + " learned");
  } else {
    ShowState("note " + note + " moved here from " + Upper(learned->previousPad));
  }
}

}  // namespace dp
