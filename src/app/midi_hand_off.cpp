/*
 * Carries MIDI notes from the input reader to the pads through SDL's event queue. Post packs a
 * note into a user event, and Dispatch unpacks it for Deliver, which looks up the pad in the note
 * map unless a waiting LEARN takes the note. Learn saves a changed map file first and then
 * replaces the map in memory. Start reserves the event type before it starts the reader, because
 * Post stamps that type on each note.
 */
#include "app/midi_hand_off.h"

#include <atomic>
#include <filesystem>

#include "app/midi_pads.h"
#include "app/sdl_backend.h"
#include "board/pad.h"
#include "services/files/files.h"
#include "services/log/log.h"
#include "services/midi/midi_map_text.h"

namespace dp {
namespace {

// A note travels in the user event itself: the stamp in data1, the rest in
// code, so posting allocates nothing and nothing is left to free.
static_assert(sizeof(void*) >= sizeof(std::int64_t), "the stamp rides in a pointer field");

std::atomic<MidiHandOff*> current{nullptr};

constexpr std::uintmax_t kMaxMapBytes = 256 * 1024;

Sint32 PackNote(const MidiNote& note) {
  // Bits 0 to 6 hold the note, 8 to 14 the velocity, 16 to 19 the channel and 20 the on flag. Note
  // 60 at velocity 100 on channel 9, switched on, packs to 60 + 25600 + 589824 + 1048576 =
  // 1664060. Values beyond those ranges would spill into a neighbour or be masked off by
  // UnpackNote.
  return static_cast<Sint32>(note.note | (note.velocity << 8) | (note.channel << 16) | ((note.isOn ? 1 : 0) << 20));
}

MidiNote UnpackNote(const SDL_UserEvent& event) {
  const auto code = static_cast<std::uint32_t>(event.code);
  return {.isOn = ((code >> 20) & 1) != 0,
          .channel = static_cast<int>((code >> 16) & 0x0f),
          .note = static_cast<int>(code & 0x7f),
          .velocity = static_cast<int>((code >> 8) & 0x7f),
          .arrivalNs = static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(event.data1))};
}

}  // namespace

std::unique_ptr<MidiHandOff> MidiHandOff::Start(MidiSetup setup) {
  std::unique_ptr<MidiHandOff> handOff(new MidiHandOff(LoadMap(setup.mapFile, setup.packagedMap)));
  handOff->touchDelays_.reserve(1024);
  handOff->mapFile_ = setup.mapFile;
  handOff->packagedMap_ = setup.packagedMap;
  handOff->eventType_ = SDL_RegisterEvents(1);
  if (handOff->eventType_ == static_cast<Uint32>(-1)) {
    Log::Warning("No MIDI input: SDL has no user event left for it");
    return nullptr;
  }
  MidiInput::Options options;
  options.only = setup.only;
  // Naming one input turns the system's inputs on even when useSystemInputs is false.
  options.useSequencer = setup.useSystemInputs || setup.only.has_value();
  // Copied before the next line moves the clock out of setup.
  handOff->clock_ = setup.clock;
  options.clock = std::move(setup.clock);
  options.onNote = [raw = handOff.get()](const MidiNote& note) { raw->Post(note); };
  handOff->input_ = MidiInput::Start(std::move(options));
  current = handOff.get();
  MidiHandOff* raw = handOff.get();
  MidiLearn::Instance().Open({.notesOf = [raw](const std::string& pad) { return raw->map_.NotesOf(pad); },
                              .assign = [raw](int note, const std::string& pad) { return raw->Learn(note, pad); }});
  return handOff;
}

MidiHandOff::~MidiHandOff() {
  // The reader stops before the object it posts through goes.
  input_.reset();
  // The callbacks given to MidiLearn in Start hold a plain pointer to this object.
  MidiLearn::Instance().Close();
  MidiHandOff* self = this;
  // Cleared only while it still names this object, so a hand-off started later stays current.
  current.compare_exchange_strong(self, nullptr);
}

MidiHandOff* MidiHandOff::Current() { return current; }

bool MidiHandOff::IsPadId(const std::string& target) {
  for (std::string_view group : {kPadsGroup1, kPadsGroup2}) {
    // The size is tested first, which keeps the index of the underscore in range; the three extra
    // characters are the underscore and a two-character pad name.
    if (target.size() == group.size() + 3 && target.starts_with(group) && target[group.size()] == '_' &&
        PadFromName(std::string_view(target).substr(group.size() + 1))) {
      return true;
    }
  }
  return false;
}

MidiNoteMap MidiHandOff::LoadMap(const std::string& mapFile, const std::string& packagedMap) {
  if (!Files::Exists(mapFile) && Files::Exists(packagedMap)) {
    if (auto copied = Files::Copy(packagedMap, mapFile); copied) {
      Log::Info("MIDI map made at " + mapFile + " (edit it to play other pads)");
    } else {
      Log::Warning("MIDI map " + mapFile + " not made: " + copied.error().message);
    }
  }
  // When the copy could not be made, the packaged map is read in its place.
  const std::string& path = Files::Exists(mapFile) ? mapFile : packagedMap;
  // 128 notes take a few kilobytes; anything far larger is not a map.
  std::error_code error;
  // A size that cannot be read is no verdict: the code goes on to ReadText, which reports the
  // failure.
  if (const auto size = std::filesystem::file_size(path, error); !error && size > kMaxMapBytes) {
    Log::Error("MIDI map " + path + " not read: " + std::to_string(size) + " bytes, more than a map can be (" +
               std::to_string(kMaxMapBytes) + "); MIDI notes play nothing");
    return MidiNoteMap::Parse("", path, IsPadId);
  }
  auto text = Files::ReadText(path);
  if (!text) {
    Log::Warning("MIDI map " + path + " not read: " + text.error().message + "; MIDI notes play nothing");
    return MidiNoteMap::Parse("", path, IsPadId);
  }
  MidiNoteMap map = MidiNoteMap::Parse(*text, path, IsPadId);
  for (const std::string& error : map.Errors()) Log::Error("MIDI map " + error + " (the line is skipped)");
  return map;
}

Result<MidiLearn::Learned> MidiHandOff::Learn(int note, const std::string& pad) {
  if (note < 0 || note > 127) return Fail("note " + std::to_string(note) + " is not a MIDI note");
  if (!IsPadId(pad)) return Fail("no pad \"" + pad + "\"");
  if (mapFile_.empty()) return Fail("this run has no MIDI map file");
  // The file is read afresh, so edits made to it since the start are picked up. With neither file
  // there the text stays empty and the new map begins with this one note.
  const std::string& source = Files::Exists(mapFile_) ? mapFile_ : packagedMap_;
  std::string text;
  if (Files::Exists(source)) {
    auto read = Files::ReadText(source, kMaxMapBytes);
    if (!read) return Fail("MIDI map " + source + " not read: " + read.error().message);
    text = std::move(*read);
  }
  const std::string previous = MidiNoteMap::Parse(text, source, IsPadId).Find(note);
  const std::string changed = MidiMapText::WithNote(text, note, pad, IsPadId);
  // The map in memory changes only after the file is written; a failed save leaves the old
  // assignment playing.
  if (auto written = Files::WriteText(mapFile_, changed); !written)
    return Fail("MIDI map " + mapFile_ + " not saved: " + written.error().message);
  map_ = MidiNoteMap::Parse(changed, mapFile_, IsPadId);
  Log::Info("MIDI note " + std::to_string(note) + " now plays " + pad +
            (previous.empty() ? "" : " (it played " + previous + ")") + ", saved in " + mapFile_);
  // Lets Deliver log the note again should it ever lose its pad.
  unmappedSeen_.erase(note);
  return MidiLearn::Learned{.note = note, .pad = pad, .previousPad = previous};
}

std::string MidiHandOff::DescribeInputs() {
  auto inputs = MidiInput::ListInputs();
  if (!inputs) return "No MIDI inputs: " + inputs.error().message + "\n";
  if (inputs->empty()) return "No MIDI inputs are connected\n";
  std::string text = "MIDI inputs (--midi-input takes the address or a part of the name):\n";
  for (const MidiPortInfo& input : *inputs) text += "  " + input.Describe() + "\n";
  return text;
}

void MidiHandOff::Post(const MidiNote& note) {
  SDL_Event event{};
  event.type = eventType_;
  event.user.code = PackNote(note);
  event.user.data1 = reinterpret_cast<void*>(static_cast<std::intptr_t>(note.arrivalNs));
  if (SDL_PushEvent(&event) < 0) Log::Warning(std::string("MIDI note lost: ") + SDL_GetError());
}

bool MidiHandOff::Dispatch(const SDL_Event& event) {
  if (eventType_ == 0 || event.type != eventType_) return false;
  Deliver(UnpackNote(event.user));
  return true;
}

void MidiHandOff::Deliver(const MidiNote& note) {
  // A note LEARN waits for becomes its pad's and plays nothing.
  if (note.isOn && MidiLearn::Instance().Take(note.note)) return;
  const std::string& pad = map_.Find(note.note);
  if (pad.empty()) {
    // insert reports true only for a note not seen yet, so a key struck over and over is logged
    // once.
    if (note.isOn && unmappedSeen_.insert(note.note).second) {
      Log::Info("MIDI note " + std::to_string(note.note) + " is not in the map; it plays nothing");
    }
    return;
  }
  const bool isTouched = MidiPads::Instance().Dispatch(
      {.padId = pad, .note = note.note, .velocity = note.velocity, .isDown = note.isOn, .arrivalNs = note.arrivalNs});
  // Only presses that touched a pad are timed, as clock now minus arrival, and kMaxDelays bounds
  // how many are kept.
  if (isTouched && note.isOn && clock_ && touchDelays_.size() < kMaxDelays) {
    touchDelays_.push_back(clock_() - note.arrivalNs);
  }
}

void MidiHandOff::Inject(std::vector<std::uint8_t> bytes) {
  if (input_) input_->Inject(std::move(bytes));
}

}  // namespace dp
