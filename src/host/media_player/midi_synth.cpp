/*
 * Checks a MIDI file's structure, then builds a FluidSynth synthesizer and player for it and
 * renders the song in blocks of interleaved stereo floats. Open makes the settings, the synth and
 * the player in that order, since each needs the one before, and Handles frees them in reverse.
 * Read pulls sound from the synth until the player is done or the frame limit is reached. The
 * player moves on with the samples rendered, not with a clock, so decoding may run ahead of
 * playback.
 */
#include "host/media_player/midi_synth.h"

#include <fluidsynth.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string_view>
#include <vector>

#include "services/log/log.h"

namespace dp {

struct MidiSynth::Handles {
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  fluid_player_t* player = nullptr;

  // The null checks let Open return at any step: whatever was made by then is freed, users before
  // the things they use.
  ~Handles() {
    if (player) {
      fluid_player_stop(player);
      delete_fluid_player(player);
    }
    if (synth) delete_fluid_synth(synth);
    if (settings) delete_fluid_settings(settings);
  }
};

namespace {

// FluidSynth's own messages: its errors go to our log, its chatter nowhere.
void FluidLog(int level, const char* message, void*) {
  // FluidSynth's levels grow as they get less serious, so this passes panics and errors.
  if (level <= FLUID_ERR) Log::Warning(std::string("FluidSynth: ") + message);
}

// The log functions belong to the whole process, so they are set once, even if several songs are
// opened.
void QuietFluidSynth() {
  static std::once_flag once;
  std::call_once(once, [] {
    fluid_set_log_function(FLUID_PANIC, FluidLog, nullptr);
    fluid_set_log_function(FLUID_ERR, FluidLog, nullptr);
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
  });
}

// Bytes 0x01 0xE0 give 480. The cast to an unsigned byte keeps a char such as 0xE0 from being
// sign-extended over the higher bits. The caller must have checked that count bytes exist from at.
std::uint32_t BigEndian(const std::vector<char>& bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = 0; i < count; ++i)
    value = (value << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

// The file's chunk structure: a header chunk of six bytes naming at least one
// track and a time division, then chunks that each fit in the file, at least
// one of them a track. FluidSynth reads the file only once it plays, and
// what it cannot read there it skips in silence.
Status CheckMidiFile(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error) return Fail("Cannot open MIDI file " + path + ": " + error.message());
  // Tested before the buffer is allocated, so the file's size cannot demand more memory than the
  // limit.
  if (size > static_cast<std::uintmax_t>(MidiSynth::kMaxFileBytes))
    return Fail("MIDI file is too large (" + std::to_string(size) + " bytes): " + path);
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes(static_cast<std::size_t>(size));
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Also catches a file that could not be opened, as nothing is read then. An empty file passes
  // here and fails the length test below.
  if (static_cast<std::uintmax_t>(in.gcount()) != size) return Fail("Cannot read MIDI file " + path);
  if (bytes.size() < 14 || std::string_view(bytes.data(), 4) != "MThd" || BigEndian(bytes, 4, 4) != 6)
    return Fail("Not a MIDI file (no header chunk): " + path);
  const std::uint32_t format = BigEndian(bytes, 8, 2);
  const std::uint32_t tracks = BigEndian(bytes, 10, 2);
  const std::uint32_t division = BigEndian(bytes, 12, 2);
  if (format > 2 || tracks == 0 || division == 0) return Fail("MIDI file has a header no player reads: " + path);
  std::size_t at = 14;
  std::uint32_t found = 0;
  while (at + 8 <= bytes.size()) {
    // Held in 64 bits so that adding a length near the 32-bit maximum cannot wrap round and pass
    // the test. A chunk at 14 with length 20 leads to the next one at 42; fewer than eight bytes
    // left at the end are ignored.
    const std::uint64_t length = BigEndian(bytes, at + 4, 4);
    if (at + 8 + length > bytes.size())
      return Fail("MIDI file is cut off in its chunk at byte " + std::to_string(at) + ": " + path);
    if (std::string_view(bytes.data() + at, 4) == "MTrk") ++found;
    at += 8 + static_cast<std::size_t>(length);
  }
  if (found == 0) return Fail("MIDI file has no track: " + path);
  return {};
}

}  // namespace

MidiSynth::MidiSynth() : handles_(std::make_unique<Handles>()) {}
MidiSynth::~MidiSynth() = default;

Result<std::unique_ptr<MusicDecoder>> MidiSynth::Open(const std::string& path, int outputRate,
                                                      const std::string& soundfontPath) {
  QuietFluidSynth();
  if (auto checked = CheckMidiFile(path); !checked) return std::unexpected(checked.error());
  if (soundfontPath.empty() || !std::filesystem::is_regular_file(soundfontPath))
    return Fail("No General MIDI soundfont at " + soundfontPath);
  std::unique_ptr<MidiSynth> midi(new MidiSynth());
  Handles& h = *midi->handles_;
  h.settings = new_fluid_settings();
  if (!h.settings) return Fail("FluidSynth settings could not be made");
  // Set before the synth is made, because it takes these values at its creation.
  fluid_settings_setnum(h.settings, "synth.sample-rate", outputRate);
  fluid_settings_setnum(h.settings, "synth.gain", kGain);
  fluid_settings_setint(h.settings, "synth.chorus.active", 0);
  fluid_settings_setint(h.settings, "synth.reverb.active", 0);
  // The synth's own locking can be off because one thread at a time uses this object.
  fluid_settings_setint(h.settings, "synth.threadsafe-api", 0);
  fluid_settings_setint(h.settings, "synth.cpu-cores", 1);
  h.synth = new_fluid_synth(h.settings);
  if (!h.synth) return Fail("FluidSynth synthesizer could not be made");
  if (fluid_synth_sfload(h.synth, soundfontPath.c_str(), 1) == FLUID_FAILED)
    return Fail("Cannot load the soundfont " + soundfontPath);
  h.player = new_fluid_player(h.synth);
  if (!h.player) return Fail("FluidSynth player could not be made");
  if (fluid_player_add(h.player, path.c_str()) != FLUID_OK || fluid_player_play(h.player) != FLUID_OK)
    return Fail("Cannot play MIDI file " + path);
  // At 44100 Hz the limit is 158760000 frames.
  midi->maxFramesOut_ = static_cast<std::int64_t>(kMaxSeconds * outputRate);
  return std::unique_ptr<MusicDecoder>(std::move(midi));
}

Result<std::int64_t> MidiSynth::Read(float* out, std::int64_t frames) {
  Handles& h = *handles_;
  if (fluid_player_get_status(h.player) != FLUID_PLAYER_PLAYING) return 0;
  frames = std::min(frames, maxFramesOut_ - framesOut_);
  if (frames <= 0) return 0;
  // Both channels go into the same buffer, left from index 0 and right from index 1, each in steps
  // of 2, which interleaves them.
  if (fluid_synth_write_float(h.synth, static_cast<int>(frames), out, 0, 2, out, 1, 2) != FLUID_OK)
    return Fail("FluidSynth could not render");
  framesOut_ += frames;
  return frames;
}

}  // namespace dp
