#pragma once

#include <cstdint>
#include <vector>

#include "content/dsp.h"

// Physically-inspired voices. Every field has a value that sounds right on its
// own; kits and packs change a few of them to get their own character.
namespace dp::content {

// A sine whose pitch falls from startPitch to pitch, a click on top, saturated.
struct KickParams {
  double pitch = 52, startPitch = 165, sweep = 0.035, decay = 0.33, click = 0.35, drive = 1.8, length = 0.75;
  uint64_t seed = 1;
};
Samples Kick(const KickParams& p);

// Two tuned shell tones under band-passed noise: the wires.
struct SnareParams {
  double tone = 190, toneDecay = 0.07, noise = 0.9, noiseDecay = 0.17, band = 3800, bandQ = 0.8, snap = 0.4,
         drive = 1.4, length = 0.6;
  uint64_t seed = 2;
};
Samples Snare(const SnareParams& p);

// A few noise bursts a few milliseconds apart, then a short room tail.
struct ClapParams {
  double band = 1300, q = 1.3, spread = 0.011, tail = 0.14;
  int bursts = 4;
  uint64_t seed = 3;
};
Samples Clap(const ClapParams& p);

// Side stick: a hard, short wood-and-metal knock.
struct RimParams {
  double tone = 1750, body = 520, decay = 0.03;
  uint64_t seed = 4;
};
Samples Rim(const RimParams& p);

// Six square oscillators at inharmonic ratios, band- and high-passed.
struct HatParams {
  double scale = 1.0, decay = 0.05, band = 9000, highPass = 6800, noise = 0.3, length = 0.4;
  bool pedal = false;
  uint64_t seed = 5;
};
Samples HiHat(const HatParams& p);

// A denser metallic bank with a long decay; bell adds the ride's ping, trash
// the china's rough ring (the wash beating against itself), and swell plays
// the sound backwards: a rise over swell seconds into a quick cut.
struct CymbalParams {
  double scale = 1.0, decay = 1.1, highPass = 3800, noise = 0.6, bell = 0, bellFreq = 760, stick = 0.25, length = 2.8,
         trash = 0, swell = 0;
  uint64_t seed = 6;
};
Samples Cymbal(const CymbalParams& p);

// A stretched membrane: circular-membrane modes with a pitch that drops after
// the strike. Toms, hand drums, frame drums and kendang strokes are all this.
struct MembraneParams {
  double freq = 140, bend = 0.3, bendTime = 0.06, decay = 0.3, overtones = 0.5, stick = 0.3, stickTone = 3000, slap = 0,
         slapDecay = 0.03, drive = 1.2, length = 1.0;
  uint64_t seed = 7;
};
Samples Membrane(const MembraneParams& p);

// One mode of a struck body: frequency ratio to the fundamental, level, decay.
struct Partial {
  double ratio, level, decay;
};
// Modal synthesis for gongs, kettles and bars: inharmonic partials, each with
// a slightly detuned twin so they beat, struck by a short mallet noise.
struct ModalParams {
  double freq = 220;
  std::vector<Partial> partials = {{1.0, 1.0, 1.2}, {2.76, 0.5, 0.5}, {5.40, 0.25, 0.2}, {8.93, 0.12, 0.08}};
  double beat = 0, strike = 0.2, strikeTone = 2500, drive = 0.8, length = 2.5;
  uint64_t seed = 8;
};
Samples Modal(const ModalParams& p);
ModalParams Gong(double freq, double length = 3.0);
ModalParams Metallophone(double freq);
ModalParams Kettle(double freq, double length = 1.8);

// Jingles of a tambourine: noise bursts ringing through narrow resonators.
// A shake swells its strikes in over its spread instead of starting loudest;
// ring is how long the jingles go on sounding after each strike; skinFreq
// tunes the head.
struct JingleParams {
  double decay = 0.18, hits = 4, spread = 0.012, skin = 0.2, brightness = 1.0, length = 0.5, ring = 0.003,
         skinFreq = 190;
  bool isShake = false;
  uint64_t seed = 9;
};
Samples Tambourine(const JingleParams& p);

// Seeds in a shell: band-passed noise that swells and falls.
struct ShakerParams {
  double band = 6500, swell = 0.03, decay = 0.07, length = 0.3;
  uint64_t seed = 10;
};
Samples Shaker(const ShakerParams& p);

// Two square waves through a band-pass, a fast drop then a longer ring.
struct CowbellParams {
  double low = 545, high = 815, decay = 0.28, band = 2600;
};
Samples Cowbell(const CowbellParams& p);

// Sustained pitched notes for the melodic packs.
enum class ToneKind { Flute, Reed, Sax, Angklung, Voice };
struct ToneParams {
  ToneKind kind = ToneKind::Flute;
  double freq = 440, length = 1.0, vibrato = 0.004, glide = 0;
  int vowel = 0;  // Voice: 0 "a", 1 "e", 2 "o", 3 "i"
  uint64_t seed = 11;
};
Samples Tone(const ToneParams& p);

// A loop pad: hits placed on beats of a bar of 4/4 and wrapped at the loop's end.
struct LoopHit {
  const Samples* sound;
  double beat;
  float gain;
};
Samples RenderLoop(double bpm, int bars, const std::vector<LoopHit>& hits);

// Equal-tempered frequency of a MIDI note, and the slendro and pelog degrees
// of the gamelan tunings the packs use (degree from 0, octaves above).
double NoteFrequency(double midiNote);
double Slendro(int degree, double base = 262.0);
double Pelog(int degree, double base = 280.0);

}  // namespace dp::content
