/*
 * Defines the sound packs as lists of named render functions, with helpers for icon letters and
 * hues. A list entry holds a name and a function that keeps its own parameters, so nothing is
 * synthesised while the lists are built. Related drums come from one function that takes a tuning
 * factor and a base seed, and the numbered packs come from a maker called with an index.
 * SoundPacks puts the lists together; the base seeds it passes are a hundred apart, and the
 * offsets added to them stay below that.
 */
#include "content/packs.h"

#include <cctype>

#include "content/voices.h"

namespace dp::content {
namespace {

using Sounds = std::vector<std::pair<std::string, std::function<Samples()>>>;

// Each sound adds its own offset to seed, 0 to 9, so no two in the pack share a seed. Parameters
// that are not named keep the defaults of the voice's parameter struct.
Sounds DrumSounds(uint64_t seed) {
  return {
      {"kick_1", [=] { return Kick({.seed = seed}); }},
      {"kick_2", [=] { return Kick({.pitch = 47, .decay = 0.42, .drive = 2.4, .length = 1.2, .seed = seed + 1}); }},
      {"snare_1", [=] { return Snare({.seed = seed + 2}); }},
      {"snare_2",
       [=] {
         return Snare({.tone = 215, .noiseDecay = 0.12, .snap = 0.8, .drive = 2.0, .length = 0.35, .seed = seed + 3});
       }},
      {"hihat_closed", [=] { return HiHat({.seed = seed + 4}); }},
      {"hihat_open", [=] { return HiHat({.decay = 0.3, .length = 0.9, .seed = seed + 5}); }},
      {"tom_high", [=] { return Membrane({.freq = 210, .decay = 0.28, .seed = seed + 6}); }},
      {"tom_low", [=] { return Membrane({.freq = 110, .decay = 0.45, .length = 1.3, .seed = seed + 7}); }},
      {"ride",
       [=] {
         return Cymbal(
             {.scale = 0.8, .decay = 1.4, .highPass = 3000, .noise = 0.3, .bell = 0.6, .stick = 0.6, .seed = seed + 8});
       }},
      {"clap", [=] { return Clap({.seed = seed + 9}); }},
  };
}

Sounds EdmSounds(uint64_t seed) {
  // The three kicks differ in where the pitch starts and settles: 110 to 45, 240 to 55 and 300 to
  // 60, with a shorter decay and more click each time. cowbell_808 is given no seed, so its lambda
  // captures nothing.
  return {
      {"kick_808",
       [=] {
         return Kick({.pitch = 45,
                      .startPitch = 110,
                      .sweep = 0.06,
                      .decay = 0.9,
                      .click = 0.1,
                      .drive = 1.2,
                      .length = 2.2,
                      .seed = seed});
       }},
      {"kick_909",
       [=] {
         return Kick({.pitch = 55,
                      .startPitch = 240,
                      .sweep = 0.02,
                      .decay = 0.3,
                      .click = 0.7,
                      .drive = 2.2,
                      .seed = seed + 1});
       }},
      {"kick_punch",
       [=] {
         return Kick({.pitch = 60,
                      .startPitch = 300,
                      .sweep = 0.015,
                      .decay = 0.18,
                      .click = 0.9,
                      .drive = 3.0,
                      .length = 0.4,
                      .seed = seed + 2});
       }},
      {"snare_trap",
       [=] {
         return Snare({.tone = 240, .noiseDecay = 0.12, .band = 5500, .snap = 0.8, .drive = 2.0, .seed = seed + 3});
       }},
      {"clap_wide", [=] { return Clap({.spread = 0.014, .tail = 0.25, .bursts = 5, .seed = seed + 4}); }},
      {"snap", [=] { return Clap({.band = 2500, .tail = 0.04, .bursts = 1, .seed = seed + 5}); }},
      {"hat_tick", [=] { return HiHat({.scale = 1.3, .decay = 0.02, .seed = seed + 6}); }},
      {"hat_open", [=] { return HiHat({.scale = 1.3, .decay = 0.2, .length = 0.6, .seed = seed + 7}); }},
      {"zap",
       [=] {
         // A zap is a kick taken to extremes: the pitch starts at 2400, settles at 90, and the
         // click is off.
         return Kick({.pitch = 90,
                      .startPitch = 2400,
                      .sweep = 0.02,
                      .decay = 0.12,
                      .click = 0,
                      .drive = 1,
                      .length = 0.4,
                      .seed = seed + 8});
       }},
      {"cowbell_808", [] { return Cowbell({.low = 540, .high = 800, .decay = 0.35}); }},
  };
}

// Eight cymbals a drummer tells apart at once: sizes, shapes and ways of
// playing, from a grabbed crash of a quarter second to a ride that rings for
// almost three.
Sounds CrashSounds(uint64_t seed) {
  // The sounds are told apart by contrast, so retuning one can bring it close to another. ride and
  // ride_bell have similar scale and highPass and are separated mainly by bell, stick and decay.
  return {
      {"crash", [=] { return Cymbal({.decay = 0.42, .length = 2.1, .seed = seed}); }},
      {"crash_dark",
       [=] {
         return Cymbal({.scale = 0.7,
                        .decay = 0.3,
                        .highPass = 2200,
                        .noise = 0.4,
                        .stick = 0.15,
                        .length = 1.6,
                        .seed = seed + 1});
       }},
      {"china",
       [=] {
         return Cymbal({.scale = 1.1,
                        .decay = 0.15,
                        .highPass = 1400,
                        .noise = 0.9,
                        .stick = 0.4,
                        .length = 0.9,
                        .trash = 0.7,
                        .seed = seed + 2});
       }},
      {"splash",
       [=] {
         return Cymbal({.scale = 1.6, .decay = 0.1, .highPass = 6500, .noise = 0.7, .length = 0.6, .seed = seed + 3});
       }},
      {"ride",
       [=] {
         // stick 0.9 against bell 0.35 puts the weight on the stroke; ride_bell turns that round
         // with bell 2.2 and stick 0.5.
         return Cymbal({.scale = 0.8,
                        .decay = 0.6,
                        .highPass = 4500,
                        .noise = 0.15,
                        .bell = 0.35,
                        .bellFreq = 640,
                        .stick = 0.9,
                        .length = 2.8,
                        .seed = seed + 4});
       }},
      {"ride_bell",
       [=] {
         return Cymbal({.scale = 0.9,
                        .decay = 0.22,
                        .highPass = 5000,
                        .noise = 0.1,
                        .bell = 2.2,
                        .bellFreq = 880,
                        .stick = 0.5,
                        .length = 1.3,
                        .seed = seed + 5});
       }},
      {"reverse_crash", [=] { return Cymbal({.scale = 0.95, .length = 1.8, .swell = 1.6, .seed = seed + 6}); }},
      {"crash_choke",
       [=] { return Cymbal({.scale = 1.2, .decay = 0.06, .highPass = 3000, .length = 0.35, .seed = seed + 7}); }},
  };
}

// Eight ways to play a tambourine, from a tick of the smallest jingles to a
// thumb roll that runs for a second and a half.
Sounds TambourineSounds(uint64_t seed) {
  // hits, spread and isShake set the manner of playing, while skin and skinFreq bring in the drum
  // head. skin is 0 in the tick, the shake and the jingle, which leaves the jingles alone.
  return {
      {"tambourine_hit", [=] { return Tambourine({.decay = 0.12, .length = 0.45, .seed = seed}); }},
      {"tambourine_soft",
       [=] { return Tambourine({.decay = 0.06, .hits = 2, .skin = 0.1, .length = 0.28, .seed = seed + 1}); }},
      {"tambourine_tick",
       [=] {
         return Tambourine({.decay = 0.03, .hits = 1, .skin = 0, .brightness = 1.35, .length = 0.14, .seed = seed + 2});
       }},
      {"tambourine_dark",
       [=] {
         return Tambourine({.decay = 0.2,
                            .hits = 5,
                            .spread = 0.015,
                            .skin = 0.3,
                            .brightness = 0.7,
                            .length = 0.65,
                            .ring = 0.006,
                            .skinFreq = 140,
                            .seed = seed + 3});
       }},
      {"tambourine_shake",
       [=] {
         // isShake is set for the two long gestures, this one and the roll; the other sounds are
         // strokes, even where they have several hits.
         return Tambourine(
             {.decay = 0.3, .hits = 12, .spread = 0.05, .skin = 0, .length = 0.95, .isShake = true, .seed = seed + 4});
       }},
      {"tambourine_roll",
       [=] {
         // Thirty hits against the twelve of the shake, at nearly the same spread, so length goes
         // up from 0.95 to 1.8 to hold them.
         return Tambourine({.decay = 0.6,
                            .hits = 30,
                            .spread = 0.045,
                            .skin = 0.05,
                            .length = 1.8,
                            .isShake = true,
                            .seed = seed + 5});
       }},
      {"tambourine_skin",
       [=] {
         return Tambourine({.decay = 0.05,
                            .hits = 1,
                            .skin = 1.6,
                            .brightness = 0.9,
                            .length = 0.22,
                            .skinFreq = 240,
                            .seed = seed + 6});
       }},
      {"tambourine_jingle",
       [=] {
         return Tambourine(
             {.decay = 0.4, .hits = 3, .skin = 0, .brightness = 1.1, .length = 1.3, .ring = 0.02, .seed = seed + 7});
       }},
  };
}

// Strokes of the two-headed hand drum; tune and drive give each regional pack its voice.
Sounds KendangSounds(double tune, double drive, uint64_t seed) {
  // Turns a parameter set into a render function. The inner lambda holds its own copy of p, since
  // the argument is gone once stroke returns.
  auto stroke = [=](MembraneParams p) { return [p] { return Membrane(p); }; };
  // tune scales freq and nothing else, so a retuned pack keeps its decays and lengths: at 0.9,
  // dhang is 64.8 and dlang 158.4. drive is a base that the harder strokes add to, so 1.2 becomes
  // 1.5 for dhang, 1.8 for tak and 2.2 for plak. dhang must stay the first entry, because
  // RampakSounds fetches it by index 0.
  return {
      // The open bass stroke, deep and long; the half-open stroke of the small
      // head an octave up, short, its pitch rising as the head is pressed.
      {"dhang", stroke({.freq = 72 * tune,
                        .bend = 0.3,
                        .bendTime = 0.06,
                        .decay = 0.55,
                        .overtones = 0.25,
                        .stick = 0.1,
                        .stickTone = 900,
                        .drive = drive + 0.3,
                        .length = 1.6,
                        .seed = seed})},
      {"dlang", stroke({.freq = 176 * tune,
                        .bend = -0.3,
                        .bendTime = 0.1,
                        .decay = 0.16,
                        .overtones = 0.55,
                        .stick = 0.35,
                        .stickTone = 2200,
                        .slap = 0.15,
                        .drive = drive,
                        .length = 0.55,
                        .seed = seed + 1})},
      {"dhet", stroke({.freq = 95 * tune,
                       .bend = 0.3,
                       .bendTime = 0.03,
                       .decay = 0.07,
                       .overtones = 0.3,
                       .stick = 0.4,
                       .stickTone = 1500,
                       .drive = drive,
                       .length = 0.4,
                       .seed = seed + 2})},
      {"tak", stroke({.freq = 430 * tune,
                      .bend = 0.1,
                      .decay = 0.05,
                      .overtones = 0.8,
                      .stick = 0.8,
                      .stickTone = 3500,
                      .slap = 0.9,
                      .slapDecay = 0.025,
                      .drive = drive + 0.6,
                      .length = 0.35,
                      .seed = seed + 3})},
      {"tung", stroke({.freq = 300 * tune,
                       .bend = 0.08,
                       .decay = 0.15,
                       .overtones = 0.5,
                       .stick = 0.3,
                       .drive = drive,
                       .length = 0.55,
                       .seed = seed + 4})},
      {"ket", stroke({.freq = 365 * tune,
                      .bend = 0.2,
                      .bendTime = 0.03,
                      .decay = 0.18,
                      .overtones = 0.6,
                      .stick = 0.4,
                      .drive = drive,
                      .length = 0.7,
                      .seed = seed + 5})},
      {"thong", stroke({.freq = 250 * tune,
                        .bend = -0.15,
                        .bendTime = 0.08,
                        .decay = 0.45,
                        .overtones = 0.45,
                        .stick = 0.25,
                        .drive = drive,
                        .length = 1.4,
                        .seed = seed + 6})},
      {"plak", stroke({.freq = 520 * tune,
                       .bend = 0.05,
                       .decay = 0.03,
                       .overtones = 0.9,
                       .stick = 1.0,
                       .stickTone = 4500,
                       .slap = 1.2,
                       .slapDecay = 0.02,
                       .drive = drive + 1.0,
                       .length = 0.3,
                       .seed = seed + 7})},
  };
}

// Both lists come by value, so the caller's own stay as they were; the entries of b follow those
// of a.
Sounds Append(Sounds a, Sounds b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Ensemble strokes: three drummers a few milliseconds and cents apart.
Sounds RampakSounds(uint64_t seed) {
  Sounds base = KendangSounds(1.02, 1.4, seed);
  Sounds out;
  for (auto& [name, render] : base) {
    // Copies name and render into the function, because base is gone when RampakSounds returns.
    // The copied name is the stroke's own, without "_rampak", which the comparison with "dhang"
    // below needs.
    out.push_back({name + "_rampak", [=, r = render] {
                     Samples a = r();
                     // A second dhang, tuned slightly higher (1.035 against 1.02) and with another
                     // seed. It is rendered for every stroke but enters the mix only for dhang;
                     // the others repeat their own sound.
                     Samples b = KendangSounds(1.035, 1.4, seed + 50)[0].second();
                     // The last copy starts at 0.019, so the extra 0.02 leaves room for it to play
                     // to its end.
                     Samples mix(a.size() + static_cast<size_t>(Frames(0.02)));
                     Mix(mix, a, 0, 1.0f);
                     Mix(mix, r(), Frames(0.011), 0.7f);
                     Mix(mix, name == "dhang" ? b : a, Frames(0.019), 0.5f);
                     // Runs on the finished sum, so the three copies are treated as one sound.
                     FinishOneShot(mix);
                     return mix;
                   }});
  }
  return out;
}

// Names go to the strokes by position: the third one labels the 260 stroke whatever it says, so
// reordering names changes which sound each gets. tune scales each freq, so 1.1 makes the first
// stroke 77 and the last 60.5, and 1.3 makes them 91 and 71.5.
Sounds FrameDrumSounds(double tune, uint64_t seed, std::vector<std::string> names) {
  std::vector<MembraneParams> strokes = {
      {.freq = 70 * tune,
       .bend = 0.2,
       .decay = 0.45,
       .overtones = 0.4,
       .stick = 0.2,
       .stickTone = 800,
       .length = 1.3,
       .seed = seed},
      {.freq = 150 * tune,
       .bend = 0.15,
       .decay = 0.25,
       .overtones = 0.7,
       .stick = 0.4,
       .length = 0.9,
       .seed = seed + 1},
      {.freq = 260 * tune,
       .bend = 0.1,
       .decay = 0.06,
       .overtones = 0.8,
       .stick = 0.8,
       .stickTone = 3800,
       .slap = 0.8,
       .slapDecay = 0.03,
       .drive = 2.0,
       .length = 0.4,
       .seed = seed + 2},
      {.freq = 340 * tune,
       .bend = 0.05,
       .decay = 0.04,
       .overtones = 0.9,
       .stick = 1.0,
       .stickTone = 4500,
       .slap = 0.5,
       .slapDecay = 0.02,
       .drive = 1.8,
       .length = 0.3,
       .seed = seed + 3},
      {.freq = 210 * tune,
       .bend = 0.1,
       .decay = 0.05,
       .overtones = 0.6,
       .stick = 0.9,
       .stickTone = 3000,
       .slap = 1.1,
       .slapDecay = 0.04,
       .drive = 2.4,
       .length = 0.4,
       .seed = seed + 4},
      {.freq = 180 * tune, .bend = 0.12, .decay = 0.2, .overtones = 0.6, .stick = 0.4, .length = 0.8, .seed = seed + 5},
      {.freq = 120 * tune, .bend = 0.18, .decay = 0.3, .overtones = 0.5, .stick = 0.3, .length = 1.0, .seed = seed + 6},
      {.freq = 55 * tune,
       .bend = 0.3,
       .decay = 0.6,
       .overtones = 0.3,
       .stick = 0.25,
       .stickTone = 900,
       .drive = 1.6,
       .length = 1.6,
       .seed = seed + 7},
  };
  Sounds out;
  // Stops at the shorter list, so fewer names give a smaller pack and names beyond the eight
  // strokes are dropped. Each function keeps a copy of its parameters, since strokes is local.
  for (size_t i = 0; i < names.size() && i < strokes.size(); ++i)
    out.push_back({names[i], [p = strokes[i]] { return Membrane(p); }});
  return out;
}

// Names count from 1 while make gets an index from 0: "saron" with 8 gives saron_1 from make(0) up
// to saron_8 from make(7). make is copied into each function and runs only on rendering; the copy
// is const there, so its call operator must be const too.
template <class Make>
Sounds Numbered(const std::string& stem, int count, Make make) {
  Sounds out;
  for (int i = 0; i < count; ++i) out.push_back({stem + "_" + std::to_string(i + 1), [=] { return make(i); }});
  return out;
}

// A major scale from a MIDI note, for the melodic packs.
double MajorNote(double root, int degree) {
  constexpr int kSteps[] = {0, 2, 4, 5, 7, 9, 11, 12};
  // Degrees 0 to 7 run from the root to its octave; 8 starts over at the root and does not climb
  // further. degree must not be negative, as % would keep the sign. Root 72 with degree 4 is note
  // 79.
  return NoteFrequency(root + kSteps[degree % 8]);
}

}  // namespace

std::vector<SoundPack> SoundPacks() {
  // Returns a maker for Numbered with the settings of one instrument fixed. The inner lambda
  // copies them, so it stays valid after tone returns. The packs that use it share seeds 900 to
  // 907 and differ in kind.
  auto tone = [](ToneKind kind, double root, double length, double vibrato) {
    return [=](int i) {
      return Tone({.kind = kind, .freq = MajorNote(root, i), .length = length, .vibrato = vibrato, .seed = 900u + i});
    };
  };
  auto voice = [](int i) {
    // Both tables have eight entries, so i has to stay within 0 to 7.
    constexpr int kVowels[] = {1, 0, 1, 2, 2, 0, 1, 3};
    constexpr double kGlides[] = {0.12, 0.08, -0.05, 0.15, -0.1, 0.2, 0.1, -0.08};
    return Tone({.kind = ToneKind::Voice,
                 .freq = 210.0 + 18 * i,
                 .length = 0.6,
                 .vibrato = 0.01,
                 .glide = kGlides[i],
                 .vowel = kVowels[i],
                 .seed = 950u + i});
  };
  Sounds senggak;
  // The order ties each word to the same index in the vowel and glide tables: "asik" is the last,
  // with vowel 3 and glide -0.08.
  const char* shouts[] = {"hey", "ah", "eh", "yo", "oi", "hah", "e_ya", "asik"};
  // The function keeps copies of voice and i, so it does not refer to the loop variable or to this
  // call's locals.
  for (int i = 0; i < 8; ++i) senggak.push_back({shouts[i], [=] { return voice(i); }});

  // The kendang packs share one stroke set and differ in tune, drive and seed, with tunings from
  // 0.88 to 1.12. Peking, Saron, Bonang and Kenong all build on 262: Peking starts five scale
  // steps above Saron, while Bonang doubles the kettle frequency and Kenong halves it, which puts
  // those two kettles two octaves apart.
  return {
      {"Drum", "Drum", "drum", "", DrumSounds(10100)},
      {"EDM Drum", "EDM Drum", "edm drum", "", EdmSounds(10200)},
      {"Crash", "Crash", "crash", "", CrashSounds(10300)},
      {"Tambourine", "Tambourine", "tambourine", "", TambourineSounds(10400)},
      {"Kendang", "Kendang", "kendang", "kendang.zip", KendangSounds(1.0, 1.2, 10500)},
      {"Drum Kendang", "Drum Kendang", "drumkendang", "drum_kendang.zip",
       Append(KendangSounds(1.04, 1.3, 10600), {{"kick", [] { return Kick({.seed = 10650}); }},
                                                {"snare", [] { return Snare({.seed = 10651}); }},
                                                {"hihat", [] { return HiHat({.seed = 10652}); }}})},
      {"Kendang Jaranan", "Kendang Jaranan", "kendangjaranan", "kendang_jaranan.zip", KendangSounds(1.08, 2.0, 10700)},
      {"Kendang Sunda", "Kendang Sunda", "kendangsunda", "kendang_sunda.zip", KendangSounds(0.92, 1.1, 10800)},
      {"Ketipung", "Ketipung", "ketipung", "ketipung.zip",
       Numbered("ketipung", 8,
                [](int i) {
                  // Works out all eight sounds from the index: odd ones bend the other way, and
                  // the decay repeats every three. For i = 5 this gives freq 470, bend -0.15 and
                  // decay 0.16.
                  return Membrane({.freq = 320.0 + 30 * i,
                                   .bend = i % 2 ? -0.15 : 0.2,
                                   .bendTime = 0.04,
                                   .decay = 0.1 + 0.03 * (i % 3),
                                   .overtones = 0.6,
                                   .stick = 0.5,
                                   .length = 0.7,
                                   .seed = 10900u + i});
                })},
      {"K_Jaipong", "Kendang Jaipong", "kjaipong", "kjaipong.zip", KendangSounds(0.9, 1.5, 11000)},
      {"K_Jawa", "Kendang Jawa", "kjawa", "kjawa.zip", KendangSounds(0.97, 0.9, 11100)},
      {"K_KetDutPlo", "Ketipung Dangdut Koplo", "ketdutplo", "ketdutplo.zip", KendangSounds(1.12, 1.8, 11200)},
      {"K_Monata", "Kendang Monata", "kmonata", "kmonata.zip", KendangSounds(1.05, 1.6, 11300)},
      {"K_Bajidor", "Kendang Bajidor", "kbajidor", "kbajidor.zip", KendangSounds(0.88, 1.7, 11400)},
      {"K_Japlo", "Jaipong Koplo", "kjaplo", "kjaplo.zip", KendangSounds(0.95, 1.9, 11500)},
      {"K_Rampak", "Kendang Rampak", "krampak", "Kendang Rampak.zip", RampakSounds(11600)},
      {"Rebana", "Rebana", "rebana", "rebana.zip",
       FrameDrumSounds(1.1, 11700, {"bass", "tung", "tak", "tek", "keplak", "rebana_hi", "rebana_lo", "jidor"})},
      {"Angklung", "Angklung", "angklung", "angklung.zip",
       Numbered("angklung", 8, tone(ToneKind::Angklung, 72, 1.2, 0))},
      {"Flute", "Flute", "flute", "flute.zip", Numbered("suling", 8, tone(ToneKind::Flute, 74, 1.2, 0.006))},
      {"Pianika", "Pianika", "pianika", "pianika.zip", Numbered("pianika", 8, tone(ToneKind::Reed, 72, 1.0, 0))},
      {"Saxophone", "Saxophone", "saxophone", "saxophone.zip", Numbered("sax", 8, tone(ToneKind::Sax, 58, 1.3, 0.008))},
      {"Peking", "Peking", "peking", "peking.zip",
       Numbered("peking", 8, [](int i) { return Modal(Metallophone(Slendro(i + 5, 262))); })},
      {"Saron", "Saron", "saron", "saron.zip",
       Numbered("saron", 8, [](int i) { return Modal(Metallophone(Slendro(i, 262))); })},
      {"Bonang", "Bonang", "bonang", "bonang.zip",
       Numbered("bonang", 8, [](int i) { return Modal(Kettle(Slendro(i, 262) * 2, 1.3)); })},
      {"Senggak", "Senggak", "senggak", "senggak.zip", senggak},
      {"Kenong", "Kenong", "kenong", "kenong.zip",
       Append(Numbered("kenong", 5, [](int i) { return Modal(Kettle(Slendro(i, 262) / 2, 2.5)); }),
              {{"kempul_1", [] { return Modal(Gong(98, 2.8)); }},
               {"kempul_2", [] { return Modal(Gong(110, 2.8)); }},
               {"gong", [] { return Modal(Gong(62)); }}})},
      {"Darbuka", "Darbuka", "darbuka", "darbuka.zip",
       FrameDrumSounds(1.3, 11800, {"doum_deep", "doum", "tek", "ka", "slap", "doum_high", "doum_soft", "doum_bass"})},
      {"Hadroh", "Hadroh", "hadroh", "hadroh.zip",
       FrameDrumSounds(0.95, 11900, {"bass", "tung", "tak", "keplak", "rapai", "terbang_hi", "terbang_lo", "jidor"})},
  };
}

// Takes the first character of each word, split at spaces and underscores, in upper case: "Kendang
// Jaranan" gives KJ and "K_Rampak" gives KR. The result has at most three characters and is empty
// for an empty name.
std::string IconLetters(const std::string& name) {
  std::string letters;
  bool start = true;
  for (char c : name) {
    if (c == ' ' || c == '_') {
      start = true;
    } else if (start) {
      // toupper needs a value in the range of unsigned char, and a plain char may be negative.
      letters += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      start = false;
    }
  }
  // A one-word name is filled up with its second character in lower case, so "Drum" gives Dr. A
  // name of one character stays at one.
  if (letters.size() == 1 && name.size() > 1)
    letters += static_cast<char>(std::tolower(static_cast<unsigned char>(name[1])));
  return letters.substr(0, 3);
}

// Each index turns the hue by 137.508 degrees, so neighbours get clearly different colours: 0,
// 137.508, 275.016, then 52.524 once fmod has taken off 360.
double PackHue(size_t index) { return std::fmod(static_cast<double>(index) * 137.508, 360.0); }

}  // namespace dp::content
