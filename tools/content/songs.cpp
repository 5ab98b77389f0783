/*
 * Describes songs and turns a finished MidiSong into sound. BackingSongs returns a fixed table,
 * while MidiPackSongs derives its styles from a seed, so the same arguments give the same list
 * again. A style holds settings such as groove, tempo and programs but no notes; RenderSong works
 * on the tracks of a MidiSong. It plays their events in time order through a FluidSynth
 * synthesizer of its own, then levels, fades and interleaves the result.
 */
#include "content/songs.h"

#include <fluidsynth.h>

#include <algorithm>
#include <array>
#include <memory>

#include "content/dsp.h"

namespace dp::content {
namespace {

// FluidSynth hands out plain C handles, so these deleters let unique_ptr free them on each return
// path. RenderSong declares the settings before the synth; the synth is then destroyed first, as
// it must be, since it uses the settings.
struct SettingsDeleter {
  void operator()(fluid_settings_t* settings) const { delete_fluid_settings(settings); }
};
struct SynthDeleter {
  void operator()(fluid_synth_t* synth) const { delete_fluid_synth(synth); }
};

constexpr std::array<const char*, 16> kNouns = {"Bulan", "Senja",    "Rindu",   "Pantai", "Hujan",  "Kopi",
                                                "Angin", "Bintang",  "Pelangi", "Ombak",  "Kereta", "Pasar",
                                                "Sawah", "Jembatan", "Lampu",   "Perahu"};
constexpr std::array<const char*, 13> kQualities = {"Malam", "Pagi", "Sore", "Biru",    "Merah", "Manis",  "Sepi",
                                                    "Ramai", "Kota", "Desa", "Selatan", "Utara", "Kemarau"};

}  // namespace

std::vector<SongStyle> BackingSongs() {
  return {
      {.title = "Angin Sore Cilacap",
       .groove = Groove::Dangdut,
       .bpm = 124,
       .root = 57,
       .minor = true,
       .sections = 3,
       .chordProgram = 4,
       .bassProgram = 33,
       .leadProgram = 73,
       .seed = 501},
      {.title = "Lampu Kota Tengah Malam",
       .groove = Groove::Funk,
       .bpm = 104,
       .root = 64,
       .minor = true,
       .sections = 3,
       .chordProgram = 27,
       .bassProgram = 36,
       .leadProgram = 65,
       .seed = 502},
      {.title = "Pasar Minggu Pagi",
       .groove = Groove::Pop,
       .bpm = 116,
       .root = 60,
       .sections = 3,
       .chordProgram = 0,
       .bassProgram = 33,
       .leadProgram = 71,
       .seed = 503},
      {.title = "Sepeda Tua Bapak",
       .groove = Groove::Reggae,
       .bpm = 90,
       .root = 67,
       .sections = 3,
       .chordProgram = 16,
       .bassProgram = 33,
       .leadProgram = 22,
       .seed = 504},
      {.title = "Hujan di Atap Seng",
       .groove = Groove::Rock,
       .bpm = 132,
       .root = 62,
       .sections = 3,
       .chordProgram = 29,
       .bassProgram = 34,
       .leadProgram = 30,
       .lead = false,
       .seed = 505},
  };
}

std::vector<SongStyle> MidiPackSongs(const std::string& packId, int count, uint64_t seed) {
  bool dangdut = packId.starts_with("Dangdut");
  constexpr std::array<Groove, 6> kPopGrooves = {Groove::Pop,  Groove::Ballad, Groove::Rock,
                                                 Groove::Funk, Groove::Reggae, Groove::Pop};
  constexpr std::array<int, 6> kRoots = {57, 60, 62, 64, 55, 59};
  Random rng(seed);
  std::vector<SongStyle> songs;
  for (int i = 0; i < count; ++i) {
    SongStyle s;
    // Steps of 7 share no factor with the 16 nouns, so 16 songs in a row start with different
    // nouns. With seed 10, song 0 has pick 10 and becomes "Kereta Malam"; song 1 has pick 17 and
    // becomes "Senja Sore".
    size_t pick = static_cast<size_t>(seed + static_cast<uint64_t>(i) * 7);
    s.title =
        std::string(kNouns[pick % kNouns.size()]) + " " + kQualities[(pick / kNouns.size() + i) % kQualities.size()];
    // Dangdut packs alternate two grooves. For the others pick + i grows by 8 per song, two places
    // in the table of six: an even seed cycles through Pop, Rock and Reggae, an odd one through
    // Ballad, Funk and Pop.
    s.groove = dangdut ? (i % 2 ? Groove::Koplo : Groove::Dangdut) : kPopGrooves[(pick + i) % kPopGrooves.size()];
    // One draw sets the tempo: 0.5 gives 130 bpm for dangdut and 106 otherwise. The generator runs
    // on from song to song, so adding or moving a draw changes the later songs of existing packs.
    s.bpm = dangdut ? 118 + static_cast<int>(rng.Unit() * 24) : 84 + static_cast<int>(rng.Unit() * 44);
    if (s.groove == Groove::Ballad) s.bpm = std::min(s.bpm, 86);
    s.root = kRoots[(pick + 3 * i) % kRoots.size()];
    // The short circuit skips this draw for dangdut, which therefore uses one draw per song where
    // other packs use three.
    s.minor = dangdut || rng.Unit() < 0.3;
    s.sections = 4;
    s.chordProgram = dangdut ? 4 : (s.groove == Groove::Rock ? 29 : 0);
    s.bassProgram = s.groove == Groove::Rock ? 34 : 33;
    s.leadProgram = dangdut ? 73 : 65 + static_cast<int>(rng.Unit() * 8);
    // Multiplying by 31 keeps packs with neighbouring seeds from sharing song seeds while count is
    // at most 31.
    s.seed = seed * 31 + static_cast<uint64_t>(i);
    songs.push_back(std::move(s));
  }
  return songs;
}

Result<std::vector<float>> RenderSong(const MidiSong& song, const std::string& soundfont) {
  std::unique_ptr<fluid_settings_t, SettingsDeleter> settings(new_fluid_settings());
  if (!settings) return Fail("cannot create synthesizer settings");
  // Settings go in before new_fluid_synth, which reads the sample rate when it creates the synth.
  // The rate has to be kRate, because event times are turned into frame counts at that rate.
  fluid_settings_setnum(settings.get(), "synth.sample-rate", kRate);
  fluid_settings_setnum(settings.get(), "synth.gain", 0.5);
  fluid_settings_setint(settings.get(), "synth.reverb.active", 1);
  fluid_settings_setint(settings.get(), "synth.chorus.active", 0);
  std::unique_ptr<fluid_synth_t, SynthDeleter> synth(new_fluid_synth(settings.get()));
  if (!synth) return Fail("cannot create synthesizer");
  if (fluid_synth_sfload(synth.get(), soundfont.c_str(), 1) == FLUID_FAILED)
    return Fail("cannot load soundfont " + soundfont);

  // The sort is stable, so events on the same tick keep their track order: a program change
  // written ahead of a note still reaches the synth first.
  std::vector<MidiEvent> events;
  for (const auto& track : song.tracks) events.insert(events.end(), track.begin(), track.end());
  std::stable_sort(events.begin(), events.end(),
                   [](const MidiEvent& a, const MidiEvent& b) { return a.tick < b.tick; });

  // The extra 2.5 seconds let releases and reverb ring out. The closing fade takes the last 1.5 of
  // them, so it starts a second after endTick.
  size_t total = static_cast<size_t>(Frames(song.Seconds(song.endTick) + 2.5));
  std::vector<float> left(total), right(total);
  size_t done = 0;
  // Renders from done up to the given frame, appending to both channels. The clamp to total keeps
  // late events from writing past the buffers, and a frame already reached renders nothing, so
  // simultaneous events cost no audio.
  auto renderTo = [&](size_t frame) {
    frame = std::min(frame, total);
    if (frame > done)
      fluid_synth_write_float(synth.get(), static_cast<int>(frame - done), left.data(), static_cast<int>(done), 1,
                              right.data(), static_cast<int>(done), 1);
    done = std::max(done, frame);
  };
  for (const MidiEvent& e : events) {
    // The audio before an event must be rendered first; the synth applies a change to whatever it
    // writes next.
    renderTo(static_cast<size_t>(Frames(song.Seconds(e.tick))));
    // The low four bits hold the channel and the high four the kind: 0x93 is a note-on for channel
    // 3. FluidSynth takes a note-on with velocity 0 as a note-off.
    int channel = e.status & 0x0F;
    switch (e.status & 0xF0) {
      case 0x90:
        fluid_synth_noteon(synth.get(), channel, e.data1, e.data2);
        break;
      case 0x80:
        fluid_synth_noteoff(synth.get(), channel, e.data1);
        break;
      case 0xC0:
        fluid_synth_program_change(synth.get(), channel, e.data1);
        break;
      default:
        break;
    }
  }
  renderTo(total);

  float peak = std::max(Peak(left), Peak(right));
  if (peak <= 0) return Fail("song " + song.title + " rendered silent");
  // 0.891 is -1 dB as a linear factor. One gain for both channels preserves the stereo balance; a
  // peak of 0.5 gives 1.782.
  float gain = 0.891f / peak;
  size_t fade = static_cast<size_t>(Frames(1.5));
  std::vector<float> interleaved(total * 2);
  for (size_t i = 0; i < total; ++i) {
    float g = gain;
    // Adding fade to i, rather than subtracting it from total, avoids unsigned wraparound. The
    // factor reaches exactly 0 on the last frame.
    if (i + fade >= total) g *= static_cast<float>(total - 1 - i) / static_cast<float>(fade);
    interleaved[2 * i] = left[i] * g;
    interleaved[2 * i + 1] = right[i] * g;
  }
  return interleaved;
}

}  // namespace dp::content
