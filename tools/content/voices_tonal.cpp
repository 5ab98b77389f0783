/*
 * Synthesises pitched one-shot sounds sample by sample and mixes finished sounds into loops. Modal
 * sums decaying sine partials described by a ModalParams, which three presets fill in; Tone drives
 * one running phase through a per-kind recipe of harmonics, filtered noise and envelope. Both seed
 * their own Random and end with FinishOneShot, so renders share no state here. RenderLoop places
 * rendered samples at beat positions, and the last three functions turn notes or scale degrees
 * into frequencies.
 */
#include <algorithm>
#include <array>

#include "content/voices.h"

namespace dp::content {
namespace {

// Band-limited sum of harmonics; level(k) gives the k-th harmonic's amplitude.
template <class Level>
float Harmonics(double phase, double freq, Level level) {
  float sum = 0;
  // Stops at the 40th harmonic or just below 11000 Hz, whichever comes first: 440 Hz gets 24,
  // since the 25th would land exactly on 11000, and 100 Hz gets all 40.
  for (int k = 1; k <= 40 && freq * k < 11000; ++k) sum += static_cast<float>(level(k) * std::sin(phase * k));
  return sum;
}

// Linear attack of a few milliseconds, then the body, then a release into the fade.
float NoteEnvelope(double t, double length, double attack, double sustain) {
  if (t < attack) return static_cast<float>(t / attack);
  double release = length * 0.25;
  // Equals exactly 1 when the attack ends, so the two parts join without a step. The release then
  // covers the last quarter: a 2 s note starts it at 1.5 s and has halved the body by 1.75 s.
  float body = static_cast<float>(sustain + (1.0 - sustain) * std::exp(-(t - attack) / 0.12));
  if (t > length - release) body *= static_cast<float>(std::max(0.0, (length - t) / release));
  return body;
}

}  // namespace

Samples Modal(const ModalParams& p) {
  Random rng(p.seed);
  Samples out(Frames(p.length));
  std::vector<Sine> first(p.partials.size()), twin(p.partials.size());
  for (size_t k = 0; k < p.partials.size(); ++k) {
    first[k] = Sine(rng.Unit() * kTwoPi);
    twin[k] = Sine(rng.Unit() * kTwoPi);
  }
  auto mallet = Biquad::LowPass(p.strikeTone, 0.8);
  for (size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    float v = 0;
    for (size_t k = 0; k < p.partials.size(); ++k) {
      const Partial& part = p.partials[k];
      double f = p.freq * part.ratio;
      // Detuned twins beat slowly; upper partials beat faster, as on real bronze.
      double beat = p.beat * (1.0 + 0.5 * static_cast<double>(k));
      // Averaging the pair keeps its peak equal to a single sine's. With a beat of 0.9 the third
      // partial (k = 2) has its twin 1.8 Hz higher; at 0 or below the twins are not advanced at
      // all.
      float pair = p.beat > 0 ? 0.5f * (first[k].Next(f) + twin[k].Next(f + beat)) : first[k].Next(f);
      v += static_cast<float>(part.level) * pair * Decay(t, part.decay);
    }
    v += mallet.Process(rng.Bipolar()) * static_cast<float>(p.strike) * 3.0f * Decay(t, 0.004);
    out[i] = Saturate(v * 0.6f, static_cast<float>(p.drive));
  }
  FinishOneShot(out, p.length);
  return out;
}

ModalParams Gong(double freq, double length) {
  ModalParams p;
  p.freq = freq;
  // List position matters as well as the values: Modal derives each partial's beat rate and start
  // phases from its index.
  p.partials = {{1.0, 1.0, 2.4},   {1.99, 0.45, 1.5},  {2.92, 0.35, 0.9},
                {4.13, 0.2, 0.55}, {5.41, 0.12, 0.32}, {6.83, 0.07, 0.2}};
  p.beat = 0.9;
  p.strike = 0.25;
  p.strikeTone = 500;
  p.drive = 0.9;
  p.length = length;
  return p;
}

ModalParams Metallophone(double freq) {
  ModalParams p;
  p.freq = freq;
  p.partials = {{1.0, 1.0, 1.3}, {2.71, 0.45, 0.45}, {4.95, 0.2, 0.16}, {8.1, 0.1, 0.06}};
  p.beat = 0.5;
  p.strike = 0.35;
  p.strikeTone = 3500;
  p.drive = 0.7;
  p.length = 2.2;
  return p;
}

ModalParams Kettle(double freq, double length) {
  ModalParams p;
  p.freq = freq;
  p.partials = {{1.0, 1.0, 1.0}, {1.51, 0.3, 0.5}, {2.37, 0.4, 0.4}, {3.1, 0.2, 0.22}, {4.4, 0.1, 0.1}};
  p.beat = 1.3;
  p.strike = 0.3;
  p.strikeTone = 2000;
  p.drive = 0.8;
  p.length = length;
  return p;
}

Samples Tone(const ToneParams& p) {
  Random rng(p.seed);
  Samples out(Frames(p.length));
  double phase = 0;
  auto breath = Biquad::BandPass(p.freq * 2, 3.0);
  auto knock = Biquad::BandPass(1500, 1.2);
  // Vowel formants, one row per vowel: a, e, o, i.
  constexpr std::array<std::array<double, 3>, 4> kFormants = {
      {{800, 1200, 2800}, {500, 1900, 2600}, {450, 850, 2600}, {300, 2300, 3000}}};
  const auto& vowel = kFormants[static_cast<size_t>(std::clamp(p.vowel, 0, 3))];
  std::array<Biquad, 3> formants = {Biquad::BandPass(vowel[0], 5), Biquad::BandPass(vowel[1], 7),
                                    Biquad::BandPass(vowel[2], 9)};
  auto saxBody = Biquad::Peak(550, 1.5, 8.0);
  auto saxBite = Biquad::Peak(1600, 2.0, 6.0);
  auto saxTop = Biquad::LowPass(4200, 0.7);
  auto reedTop = Biquad::LowPass(3500, 0.7);
  for (size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    double vib = 1.0 + p.vibrato * std::sin(kTwoPi * 5.3 * t) * std::min(1.0, t / 0.25);
    // p.freq is the starting pitch: a glide of 0.1 takes 440 Hz to 484 Hz over 0.15 s and holds it
    // there.
    double freq = p.freq * vib * (1.0 + p.glide * std::min(1.0, t / 0.15));
    // Accumulating the phase lets pitch move without clicks. It must stay unwrapped, because
    // Angklung uses 4.2 times the phase, which would jump if a full turn were subtracted.
    phase += kTwoPi * freq / kRate;
    float noise = rng.Bipolar();
    float v = 0;
    switch (p.kind) {
      case ToneKind::Flute:
        v = static_cast<float>(std::sin(phase) + 0.18 * std::sin(2 * phase) + 0.05 * std::sin(3 * phase)) +
            breath.Process(noise) * 0.6f + noise * 0.25f * Decay(t, 0.02);
        v *= NoteEnvelope(t, p.length, 0.003, 0.75);
        break;
      case ToneKind::Reed:
        // These weights are those of a 30% pulse wave, so every tenth harmonic drops out.
        v = reedTop.Process(Harmonics(phase, freq, [](int k) { return std::sin(0.3 * std::numbers::pi * k) / k; }));
        v *= NoteEnvelope(t, p.length, 0.001, 0.85);
        break;
      case ToneKind::Sax:
        v = Harmonics(phase, freq, [](int k) { return 1.0 / k; });
        v = saxTop.Process(saxBite.Process(saxBody.Process(v * 0.4f))) + breath.Process(noise) * 0.3f;
        // The envelope goes in before Saturate, so the drive eases off as the note decays.
        v = Saturate(v * NoteEnvelope(t, p.length, 0.001, 0.7), 1.6f);
        break;
      case ToneKind::Angklung: {
        // Shaken bamboo: the frame knocks the tube again every 70 ms.
        float env = 0;
        // Adds up the knocks so far: at 0.15 s three overlap, weighted 1, 0.86 and 0.74. This kind
        // skips NoteEnvelope, so the knocks alone shape its loudness.
        for (int k = 0; k * 0.07 <= t; ++k) env += static_cast<float>(std::pow(0.86, k)) * Decay(t - k * 0.07, 0.05);
        v = static_cast<float>(std::sin(phase) + 0.55 * std::sin(2 * phase) + 0.2 * std::sin(4.2 * phase)) * env +
            knock.Process(noise) * env * 0.3f;
        break;
      }
      case ToneKind::Voice: {
        float glottal = Harmonics(phase, freq, [](int k) { return 1.0 / (k * k * 0.5 + 0.5); });
        float voiced = 0;
        for (size_t f = 0; f < formants.size(); ++f)
          voiced += formants[f].Process(glottal + noise * 0.05f) / (1.0f + f);
        float breathy = noise * 0.4f * Decay(t, 0.03);
        v = Saturate((voiced * 2.5f + breathy) * NoteEnvelope(t, p.length, 0.001, 0.6), 1.4f);
        break;
      }
    }
    out[i] = v;
  }
  FinishOneShot(out);
  return out;
}

Samples RenderLoop(double bpm, int bars, const std::vector<LoopHit>& hits) {
  double beatFrames = 60.0 / bpm * kRate;
  // Rounds once over the whole loop so beat errors cannot add up: 2 bars of 4 beats at 120 bpm are
  // 8 * 22050 = 176400 frames.
  Samples out(static_cast<size_t>(std::lround(beatFrames * 4 * bars)));
  for (const LoopHit& hit : hits)
    MixWrapped(out, *hit.sound, static_cast<int>(std::lround(hit.beat * beatFrames)), hit.gain);
  FinishLoop(out);
  return out;
}

double NoteFrequency(double midiNote) { return 440.0 * std::pow(2.0, (midiNote - 69.0) / 12.0); }

// degree counts scale steps up from base, starting at 0, five to the octave: 7 is one octave plus
// 474 cents, about 2.63 times base.
double Slendro(int degree, double base) {
  constexpr std::array<double, 5> kCents = {0, 231, 474, 717, 955};
  int octave = degree / 5;
  return base * std::pow(2.0, octave + kCents[static_cast<size_t>(degree % 5)] / 1200.0);
}

// Seven steps to the octave here, so degree 7 is exactly twice base.
double Pelog(int degree, double base) {
  constexpr std::array<double, 7> kCents = {0, 120, 270, 540, 670, 785, 950};
  int octave = degree / 7;
  return base * std::pow(2.0, octave + kCents[static_cast<size_t>(degree % 7)] / 1200.0);
}

}  // namespace dp::content
