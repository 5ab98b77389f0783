/*
 * Synthesizes struck and shaken percussion from parameter structs, one sample at a time. Each
 * voice sizes a buffer in seconds, mixes a few decaying layers into it and passes it to
 * FinishOneShot before returning it. Noise comes from a generator seeded by the parameters, so
 * equal parameters repeat the same sound. Oscillators and filters are local and carry their state
 * from one sample to the next, so samples must be computed in order, and calls share nothing but
 * constant tables.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "content/voices.h"

namespace dp::content {
namespace {

// Inharmonic square frequencies of the classic analogue metal bank.
constexpr std::array<double, 6> kMetalBank = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};

}  // namespace

Samples Kick(const KickParams& p) {
  Random rng(p.seed);
  Samples out(Frames(p.length));
  Sine body, sub;
  auto clickFilter = Biquad::HighPass(1800, 0.7);
  for (size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    // The pitch closes in on p.pitch exponentially. With the defaults it starts at 165 Hz, is near
    // 94 Hz after 0.035 s and near 67 Hz after 0.07 s. The sub oscillator follows the same sweep
    // an octave lower.
    double freq = p.pitch + (p.startPitch - p.pitch) * std::exp(-t / p.sweep);
    float tone = body.Next(freq) * Decay(t, p.decay);
    float low = 0.3f * sub.Next(freq * 0.5) * Decay(t, p.decay * 0.8);
    float click = clickFilter.Process(rng.Bipolar()) * Decay(t, 0.004) * static_cast<float>(p.click);
    // A fixed pitch can be computed straight from t. The swept layers can't, as their phase
    // depends on the whole sweep so far, hence the oscillator objects. p.click scales both this
    // knock and the noise click.
    float beater = static_cast<float>(std::sin(kTwoPi * 2900 * t)) * Decay(t, 0.0025) * static_cast<float>(p.click);
    out[i] = Saturate(tone + low + click + 0.5f * beater, static_cast<float>(p.drive));
  }
  FinishOneShot(out);
  return out;
}

Samples Snare(const SnareParams& p) {
  Random rng(p.seed);
  Samples out(Frames(p.length));
  Sine shell1, shell2;
  auto wiresHigh = Biquad::HighPass(1200, 0.7);
  auto wiresBand = Biquad::BandPass(p.band, p.bandQ);
  // Tied to p.band, so retuning the wires moves the snap along: 3800 Hz puts it at 6080 Hz.
  auto snapBand = Biquad::BandPass(p.band * 1.6, 1.2);
  for (size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    // Both shell tones start 18% sharp and settle within a few hundredths of a second: 190 Hz
    // begins at about 224 Hz and is near 203 Hz after 12 ms.
    double bendUp = 1.0 + 0.18 * std::exp(-t / 0.012);
    float shell = (shell1.Next(p.tone * bendUp) + 0.55f * shell2.Next(p.tone * 1.78 * bendUp)) * Decay(t, p.toneDecay);
    // One draw feeds both wires and snap. A second draw would alter the noise sequence, and so the
    // sound, of every seed.
    float noise = rng.Bipolar();
    float wires = wiresBand.Process(wiresHigh.Process(noise)) * 2.2f * Decay(t, p.noiseDecay);
    float snap = snapBand.Process(noise) * 2.0f * Decay(t, 0.01) * static_cast<float>(p.snap);
    out[i] = Saturate(0.8f * shell + static_cast<float>(p.noise) * wires + snap, static_cast<float>(p.drive));
  }
  FinishOneShot(out);
  return out;
}

Samples Clap(const ClapParams& p) {
  Random rng(p.seed);
  // The length follows the tail: 0.14 gives 0.82 s. The fixed 0.12 s leaves room for the bursts,
  // the last of which starts at 0.033 s by default; keep that in mind when raising bursts or
  // spread.
  Samples out(Frames(0.12 + p.tail * 5));
  auto band = Biquad::BandPass(p.band, p.q);
  auto high = Biquad::HighPass(700, 0.7);
  for (size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    float env = 0;
    // The envelope takes the loudest burst instead of the sum, so overlapping bursts stay separate
    // claps and don't pile up. The last burst is the strongest.
    for (int b = 0; b < p.bursts; ++b) {
      double start = b * p.spread;
      if (t >= start) env = std::max(env, Decay(t - start, 0.0065) * (b + 1 == p.bursts ? 1.0f : 0.8f));
    }
    double lastStart = (p.bursts - 1) * p.spread;
    // The room tail starts together with the last burst but lower, and takes over once the burst
    // has decayed beneath it.
    if (t >= lastStart) env = std::max(env, 0.45f * Decay(t - lastStart, p.tail));
    out[i] = Saturate(band.Process(high.Process(rng.Bipolar())) * 3.0f * env, 1.2f);
  }
  FinishOneShot(out);
  return out;
}

Samples Rim(const RimParams& p) {
  Random rng(p.seed);
  // Eight decay times let the knock fade out: 0.03 gives 0.24 s. The 0.15 s floor takes effect for
  // decays under about 0.019.
  Samples out(Frames(std::max(0.15, p.decay * 8)));
  Sine tone, body;
  auto click = Biquad::BandPass(4200, 1.0);
  for (size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    float v = tone.Next(p.tone) * Decay(t, p.decay) + 0.7f * body.Next(p.body) * Decay(t, p.decay * 1.6) +
              click.Process(rng.Bipolar()) * 2.5f * Decay(t, 0.004);
    out[i] = Saturate(v, 1.5f);
  }
  FinishOneShot(out);
  return out;
}

Samples HiHat(const HatParams& p) {
  Random rng(p.seed);
  Samples out(Frames(p.length));
  // Filling the bank takes six draws before any noise is drawn, so changing the size of kMetalBank
  // also shifts the noise for a given seed.
  std::array<Square, kMetalBank.size()> bank;
  for (size_t k = 0; k < bank.size(); ++k) bank[k] = Square(rng.Unit());
  auto band = Biquad::BandPass(p.band, 0.9);
  // Two filters in series cut the lows more steeply than one. They must be separate objects,
  // because each keeps its own signal history.
  auto high1 = Biquad::HighPass(p.highPass, 0.7);
  auto high2 = Biquad::HighPass(p.highPass, 0.7);
  for (size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    float metal = 0;
    for (size_t k = 0; k < bank.size(); ++k) metal += bank[k].Next(kMetalBank[k] * p.scale);
    // The 6 is the size of kMetalBank and has to change with it, or the balance of metal to noise
    // shifts.
    metal = metal / 6.0f + static_cast<float>(p.noise) * rng.Bipolar();
    // A pedalled hat closes with a soft "chick": a brief swell before the decay.
    float env = p.pedal ? static_cast<float>(std::min(1.0, 0.35 + t / 0.004)) * Decay(t, p.decay) : Decay(t, p.decay);
    out[i] = high2.Process(high1.Process(band.Process(metal))) * 3.0f * env;
  }
  FinishOneShot(out);
  return out;
}

Samples Cymbal(const CymbalParams& p) {
  Random rng(p.seed);
  Samples out(Frames(p.length));
  // Two metal banks a little apart in pitch make the wash dense, as a cymbal's.
  constexpr size_t kBanks = 2;
  std::array<Square, kMetalBank.size() * kBanks> bank;
  std::array<double, kMetalBank.size() * kBanks> freqs;
  for (size_t k = 0; k < bank.size(); ++k) {
    bank[k] = Square(rng.Unit());
    // The first six oscillators take the bank as it is, the next six repeat it 1.47 times higher:
    // index 6 gives 205.3 * 1.47, about 302 Hz at scale 1. The later division by 12 matches this
    // total.
    freqs[k] = kMetalBank[k % kMetalBank.size()] * p.scale * (k < kMetalBank.size() ? 1.0 : 1.47);
  }
  auto high1 = Biquad::HighPass(p.highPass, 0.7);
  auto high2 = Biquad::HighPass(p.highPass * 0.8, 0.7);
  auto air = Biquad::Peak(10500, 0.8, 4.0);
  auto tick = Biquad::BandPass(5200, 1.5);
  auto trashBand = Biquad::BandPass(1800, 0.8);
  Sine bell1, bell2, bell3, rattle;
  for (size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    float metal = 0;
    for (size_t k = 0; k < bank.size(); ++k) metal += bank[k].Next(freqs[k]);
    float noise = rng.Bipolar();
    float wash = high2.Process(high1.Process(metal / 12.0f + static_cast<float>(p.noise) * noise));
    // A china's upturned edge rattles: the wash modulated at a low, rough rate
    // and a honk in the mids.
    if (p.trash > 0) {
      // The rattle's pitch wanders between 57 and 137 Hz about five times a second. rough stays
      // within 0 and 1, so at trash 1 the wash is cut completely at each crest, while the
      // band-passed honk fills in.
      const float rough = 0.5f + 0.5f * rattle.Next(97 + 40 * std::sin(t * 31));
      wash = wash * (1.0f - static_cast<float>(p.trash) * rough) +
             static_cast<float>(p.trash) * 2.0f * trashBand.Process(metal / 12.0f + noise * 0.5f);
    }
    // The first milliseconds are brighter: the stick excites the edge harder.
    float env = Decay(t, p.decay) * (1.0f + 1.5f * Decay(t, 0.02));
    // Only the wash envelope is replaced; ping and stick still decay from the start. The rise is
    // cubic, so halfway through it stands at just 0.23. length must exceed swell for the cut to be
    // heard.
    if (p.swell > 0) {
      // Backwards: a faint tick to start on, a rise to the swell's end, a cut.
      const double rise = std::min(t / p.swell, 1.0);
      env = t < p.swell ? static_cast<float>(0.12 + 0.88 * rise * rise * rise) : Decay(t - p.swell, 0.03);
    }
    float ping =
        static_cast<float>(p.bell) *
        (bell1.Next(p.bellFreq) + 0.6f * bell2.Next(p.bellFreq * 2.31) + 0.35f * bell3.Next(p.bellFreq * 3.97)) *
        Decay(t, p.decay * 0.7);
    float stick = tick.Process(noise) * static_cast<float>(p.stick) * 3.0f * Decay(t, 0.006);
    // The high boost acts on the wash alone; bell and stick are added after it and keep their own
    // tone.
    out[i] = air.Process(wash * 2.0f * env) + 0.3f * ping + stick;
  }
  FinishOneShot(out);
  return out;
}

Samples Membrane(const MembraneParams& p) {
  Random rng(p.seed);
  Samples out(Frames(p.length));
  // Modes of a circular membrane, higher ones fading faster.
  constexpr std::array<double, 5> kRatios = {1.0, 1.594, 2.136, 2.296, 2.653};
  constexpr std::array<double, 5> kLevels = {1.0, 0.55, 0.35, 0.28, 0.2};
  std::array<Sine, kRatios.size()> modes;
  auto stickFilter = Biquad::BandPass(p.stickTone, 0.9);
  auto slapFilter = Biquad::HighPass(2000, 0.7);
  auto slapBand = Biquad::Peak(4500, 1.0, 6.0);
  for (size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    // bend is a fraction of freq, not a pitch in Hz as in Kick: 140 Hz with 0.3 starts at 182 Hz
    // and is near 155 Hz after 0.06 s. The modes all scale from this value, so their ratios hold
    // during the drop.
    double freq = p.freq * (1.0 + p.bend * std::exp(-t / p.bendTime));
    float tone = modes[0].Next(freq) * Decay(t, p.decay);
    // Mode 0 is kept outside the loop so that overtones at 0 leaves a plain fundamental. With a
    // decay of 0.3, mode 1 gets 0.125 s and mode 4 about 0.045 s.
    for (size_t k = 1; k < kRatios.size(); ++k)
      tone += static_cast<float>(p.overtones * kLevels[k]) * modes[k].Next(freq * kRatios[k]) *
              Decay(t, p.decay / (1.0 + 1.4 * k));
    float noise = rng.Bipolar();
    float stick = stickFilter.Process(noise) * static_cast<float>(p.stick) * 2.5f * Decay(t, 0.005);
    float slap = slapBand.Process(slapFilter.Process(noise)) * static_cast<float>(p.slap) * Decay(t, p.slapDecay);
    out[i] = Saturate(tone + stick + slap, static_cast<float>(p.drive));
  }
  FinishOneShot(out);
  return out;
}

Samples Tambourine(const JingleParams& p) {
  Random rng(p.seed);
  Samples out(Frames(p.length));
  constexpr std::array<double, 5> kJingles = {5400, 6900, 8300, 9700, 11800};
  std::array<Biquad, kJingles.size()> rings;
  for (size_t k = 0; k < rings.size(); ++k) rings[k] = Biquad::BandPass(kJingles[k] * p.brightness, 14.0);
  auto sizzle = Biquad::HighPass(7000, 0.7);
  Sine skin;
  std::vector<double> starts;
  std::vector<float> levels;
  // The fraction is dropped, so 4.9 gives four strikes. A shake needs at least one, since
  // levels[0] is written below.
  const int hits = static_cast<int>(p.hits);
  for (int h = 0; h < hits; ++h) {
    // The random factor makes the spacing uneven, yet strike 0 always falls at time 0. Later
    // starts can come out of order, which is harmless because the mixing loop tests each one
    // separately.
    starts.push_back(h * p.spread * (0.7 + 0.6 * rng.Unit()));
    // A shake grows into its middle strikes and falls away; a strike is
    // loudest first.
    const double middle = hits > 1 ? static_cast<double>(h) / (hits - 1) : 0.0;
    // For five strikes of a shake the sine gives 0.35 at both ends and 1.0 in the middle; the
    // first is then overwritten.
    levels.push_back(p.isShake ? static_cast<float>(0.35 + 0.65 * std::sin(std::numbers::pi * middle))
                               : (h == 0 ? 1.0f : 0.6f));
  }
  if (p.isShake) levels[0] = 1.0f;  // the hand starts the shake with a flick
  for (size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    float excite = 0;
    for (size_t h = 0; h < starts.size(); ++h)
      if (t >= starts[h]) excite += Decay(t - starts[h], p.ring) * levels[h];
    float noise = rng.Bipolar();
    float jingle = 0;
    // The strikes shape the noise going into the resonators, not what comes out, so the jingles
    // ring on by themselves after each burst.
    for (auto& ring : rings) jingle += ring.Process(noise * excite);
    float tail = sizzle.Process(noise) * 0.15f * Decay(t, p.decay);
    float body = skin.Next(p.skinFreq) * static_cast<float>(p.skin) * Decay(t, 0.05);
    out[i] = jingle * 4.0f + tail + body;
  }
  // The jingles keep ringing after the strikes; a long exponential keeps them.
  for (size_t i = 0; i < out.size(); ++i) out[i] *= 0.3f + 0.7f * Decay(static_cast<double>(i) / kRate, p.decay);
  FinishOneShot(out);
  return out;
}

Samples Shaker(const ShakerParams& p) {
  Random rng(p.seed);
  Samples out(Frames(p.length));
  auto band = Biquad::BandPass(p.band, 1.2);
  auto high = Biquad::HighPass(3000, 0.7);
  // With a swell of 0.03 the envelope is 0.5 at the start, 0.75 at 0.015 s and 1 at 0.03 s, where
  // the fall takes over without a jump. A swell of 0 goes straight to the fall and never divides
  // by it.
  for (size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    // Starts at half level (the first seeds hit at once), swells, then falls.
    float env = static_cast<float>(t < p.swell ? 0.5 + 0.5 * t / p.swell : 1.0) *
                (t < p.swell ? 1.0f : Decay(t - p.swell, p.decay));
    out[i] = high.Process(band.Process(rng.Bipolar())) * env;
  }
  FinishOneShot(out);
  return out;
}

Samples Cowbell(const CowbellParams& p) {
  // Five decay times, capped at 2.5 s: 0.28 gives 1.4 s, and the cap applies from a decay of 0.5
  // up.
  Samples out(Frames(std::min(2.5, p.decay * 5)));
  Square low, high;
  auto band = Biquad::BandPass(p.band, 1.1);
  auto body = Biquad::Peak(p.low, 2.0, 6.0);
  for (size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    float v = (low.Next(p.low) + high.Next(p.high)) * 0.5f;
    // The weights add up to 1: most of the level drops away within hundredths of a second, and the
    // rest rings for p.decay.
    float env = 0.6f * Decay(t, 0.012) + 0.4f * Decay(t, p.decay);
    out[i] = Saturate(body.Process(band.Process(v)) * 2.0f * env, 1.3f);
  }
  FinishOneShot(out);
  return out;
}

}  // namespace dp::content
