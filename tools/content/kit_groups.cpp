/*
 * Describes six boards of fifteen pads, each pad a label, a colour, a volume and a function that
 * synthesizes its sound on demand. The group functions render nothing themselves: their lambdas
 * copy the DrumStyle and run later, when the pad's render function is called. Strokes held in
 * named lambdas can serve both as a pad and as a part of that board's loops, so an edit there is
 * heard in both places. LoopPad turns beat lists into hits for RenderLoop. A style's seed plus a
 * fixed offset per voice makes a board repeatable while its voices differ.
 */
#include "content/kits.h"
#include "content/voices.h"

namespace dp::content {
namespace {

// Skin indices by family, so a board reads at a glance.
enum Skin { kRed, kOrange, kYellow, kGreen, kCyan, kBlue, kPurple, kPink };

// Makes a one-shot pad: the false is the place where LoopPad passes true. The render function is
// stored, not called.
PadSound Pad(std::string label, int color, std::function<Samples()> render, int volume = 100) {
  return PadSound{std::move(label), color, false, volume, std::move(render)};
}

// One voice of a loop, the beats it strikes on and one gain for all of them. Beats count from 0 at
// the start of the loop with four to a bar, so a two-bar loop covers 0 up to 8. A voice that needs
// two loudness levels is listed as two parts.
struct LoopPart {
  std::function<Samples()> sound;
  std::vector<double> beats;
  float gain;
};

// Each part is synthesized once per render and its samples are reused for all its beats, so the
// number of beats does not add synthesis work. Loops get a fixed volume of 90, a little under the
// default 100 of a one-shot.
PadSound LoopPad(std::string label, int color, double bpm, int bars, std::vector<LoopPart> parts) {
  auto render = [bpm, bars, parts = std::move(parts)] {
    std::vector<Samples> sounds;
    // The hits point at elements of this vector. Without the reserve, a push_back could move the
    // elements and leave earlier hits pointing at freed memory. The pointers are valid only inside
    // this call, so RenderLoop has to run before the lambda returns.
    sounds.reserve(parts.size());
    std::vector<LoopHit> hits;
    for (const LoopPart& part : parts) {
      sounds.push_back(part.sound());
      for (double beat : part.beats) hits.push_back({&sounds.back(), beat, part.gain});
    }
    return RenderLoop(bpm, bars, hits);
  };
  return PadSound{std::move(label), color, true, 90, std::move(render)};
}

// count beats from start, step apart.
std::vector<double> Every(double start, double step, int count) {
  std::vector<double> beats;
  // Every(0.5, 1, 4) gives 0.5, 1.5, 2.5 and 3.5. Multiplying instead of adding step by step keeps
  // rounding errors from piling up, and a count of zero gives an empty list.
  for (int i = 0; i < count; ++i) beats.push_back(start + step * i);
  return beats;
}

// The same beats in each of bars bars.
std::vector<double> Bars(std::vector<double> beats, int bars) {
  std::vector<double> all;
  // Bars({1, 3}, 2) gives 1, 3, 5 and 7, since each further bar adds four beats.
  for (int b = 0; b < bars; ++b)
    for (double beat : beats) all.push_back(beat + 4.0 * b);
  return all;
}

// The hand-drum strokes shared by the Indonesian and gamelan groups. Dhang is
// the open bass stroke of the big head: deep, booming and long.
MembraneParams KendangDhang(const DrumStyle& s) {
  // Pitches of the hand drums are written for s.hand at 1 and scale with it, so one factor retunes
  // the whole set. Designated initializers must follow the order in which the struct declares its
  // members, and a field that is left out keeps its default.
  return {.freq = 72 * s.hand,
          .bend = 0.3,
          .bendTime = 0.06,
          .decay = 0.55,
          .overtones = 0.25,
          .stick = 0.1,
          .stickTone = 900,
          .drive = 1.5,
          .length = 1.6,
          .seed = s.seed + 40};
}
// The dry counterpart to dhang: decay is 0.05 against 0.55, so the stick and slap settings carry
// the stroke rather than the ringing head.
MembraneParams KendangTak(const DrumStyle& s) {
  return {.freq = 430 * s.hand,
          .bend = 0.1,
          .decay = 0.05,
          .overtones = 0.8,
          .stick = 0.8,
          .stickTone = 3500,
          .slap = 0.9,
          .slapDecay = 0.025,
          .drive = 2.0,
          .length = 0.35,
          .seed = s.seed + 41};
}
// At s.hand 1 this sits at 176, between dhang's 72 and ketipung's 365. It is the one stroke here
// with a negative bend.
MembraneParams KendangDlang(const DrumStyle& s) {
  // The half-open stroke on the small head: higher and shorter than dhang, and
  // the player presses the head after it, so the pitch rises instead of falling.
  return {.freq = 176 * s.hand,
          .bend = -0.3,
          .bendTime = 0.1,
          .decay = 0.16,
          .overtones = 0.55,
          .stick = 0.35,
          .stickTone = 2200,
          .slap = 0.15,
          .length = 0.55,
          .seed = s.seed + 42};
}
// Pitched not far below tak (365 against 430), but its decay is more than three times as long and
// no slap is set, so the two stay distinct in a loop that uses both.
MembraneParams Ketipung(const DrumStyle& s) {
  return {.freq = 365 * s.hand,
          .bend = 0.2,
          .bendTime = 0.03,
          .decay = 0.18,
          .overtones = 0.6,
          .stick = 0.4,
          .length = 0.7,
          .seed = s.seed + 43};
}
// The slap value also chooses the stroke: above 0.5 the decay is 0.08, otherwise 0.3. A slap of
// 0.9 is therefore short and damped, while 0.1 or 0.2 rings; exactly 0.5 still counts as open. The
// seed is used as given, so callers add the style's seed themselves.
MembraneParams Conga(double freq, double slap, uint64_t seed) {
  return {.freq = freq,
          .bend = 0.12,
          .decay = slap > 0.5 ? 0.08 : 0.3,
          .overtones = 0.45,
          .stick = 0.3,
          .slap = slap,
          .slapDecay = 0.04,
          .length = 1.0,
          .seed = seed};
}

}  // namespace

// The main kit. Its voices use the seed offsets 0 to 14, one per pad, and the other groups start
// at 40, 50, 70 and 80, so a new voice needs an offset that is still free. The style's tuning and
// decay fields are scaled here rather than replaced, which keeps the pads in proportion: with
// s.tom at 100 the three toms sound at 150, 120 and 80.
PadGroup DrumGroup(const DrumStyle& s) {
  return {
      // Shorter than the ride, which rings on under the groove.
      Pad("Crash", kYellow,
          [s] { return Cymbal({.scale = s.cymbal, .decay = 0.45 * s.cymbalDecay, .length = 2.0, .seed = s.seed}); }),
      Pad("Splash", kYellow,
          [s] {
            // Higher in scale and shorter than the crash (decay 0.35 against 0.45, length 1.3
            // against 2.0), with both factors following the style so the difference survives any
            // setting.
            return Cymbal({.scale = 1.35 * s.cymbal,
                           .decay = 0.35 * s.cymbalDecay,
                           .highPass = 5000,
                           .length = 1.3,
                           .seed = s.seed + 1});
          }),
      Pad("Tom Hi", kGreen,
          [s] { return Membrane({.freq = s.tom * 1.5, .bend = 0.35, .decay = 0.28, .seed = s.seed + 2}); }),
      Pad("Tom Mid", kGreen, [s] { return Membrane({.freq = s.tom * 1.2, .decay = 0.33, .seed = s.seed + 3}); }),
      Pad("Ride", kCyan,
          [s] {
            // At 1.4 times cymbalDecay this rings about three times as long as the crash. The bell
            // and stick settings give each stroke a clear start above that tail.
            return Cymbal({.scale = 0.8 * s.cymbal,
                           .decay = 1.4 * s.cymbalDecay,
                           .highPass = 3000,
                           .noise = 0.3,
                           .bell = 0.6,
                           .bellFreq = 720,
                           .stick = 0.6,
                           .seed = s.seed + 4});
          }),
      Pad("Open Hat", kBlue,
          [s] { return HiHat({.scale = s.hat, .decay = 0.32, .band = s.hatBand, .length = 0.9, .seed = s.seed + 5}); }),
      Pad("Snare", kRed,
          [s] {
            return Snare({.tone = s.snare,
                          .noiseDecay = s.snareDecay,
                          .band = s.snareBand,
                          .drive = s.drive,
                          .seed = s.seed + 6});
          }),
      // A piccolo beside the first snare: a shell tuned half as high again and
      // brighter wires tell it apart, while it rings out as long as a snare does.
      Pad("Snare 2", kRed,
          [s] {
            return Snare({.tone = s.snare * 1.5,
                          .noise = 1.1,
                          .noiseDecay = s.snareDecay * 0.7,
                          .band = s.snareBand * 1.4,
                          .snap = 0.7,
                          .drive = s.drive + 0.6,
                          .seed = s.seed + 7});
          }),
      Pad("Floor Tom", kGreen,
          [s] { return Membrane({.freq = s.tom * 0.8, .decay = 0.45, .length = 1.3, .seed = s.seed + 8}); }),
      Pad("Clap", kOrange, [s] { return Clap({.seed = s.seed + 9}); }),
      Pad("Closed Hat", kBlue,
          [s] { return HiHat({.scale = s.hat, .decay = 0.045, .band = s.hatBand, .seed = s.seed + 10}); }),
      Pad("Kick", kPurple,
          [s] { return Kick({.pitch = s.kick, .decay = s.kickDecay, .drive = s.kickDrive, .seed = s.seed + 11}); }),
      // A high-tuned punch beside the first kick's boom: its body a fifth up and
      // a harder beater, with the whole decay of a kick.
      Pad("Kick 2", kPurple,
          [s] {
            // The body follows the style, so an s.kick of 50 gives 75, but the sweep starts at 260
            // whatever the style is.
            return Kick({.pitch = s.kick * 1.5,
                         .startPitch = 260,
                         .sweep = 0.02,
                         .decay = s.kickDecay * 0.7,
                         .click = 0.9,
                         .drive = s.kickDrive + 0.8,
                         .seed = s.seed + 12});
          }),
      Pad("Pedal Hat", kBlue,
          [s] {
            // Close to the closed hat in decay (0.06 against 0.045), so the lower band, set at 0.8
            // of the style's, and the pedal flag have to tell the two apart.
            return HiHat({.scale = s.hat,
                          .decay = 0.06,
                          .band = s.hatBand * 0.8,
                          .noise = 0.15,
                          .pedal = true,
                          .seed = s.seed + 13});
          }),
      Pad("Rim", kPink, [s] { return Rim({.seed = s.seed + 14}); }),
  };
}

// A second board meant to sit beside DrumGroup. Its toms take 1.8, 1.45, 1.1 and 0.65 times s.tom,
// factors that DrumGroup does not use, so with s.tom at 100 the two boards together give seven
// pitches: 180, 150, 145, 120, 110, 80 and 65.
PadGroup DrumExtrasGroup(const DrumStyle& s) {
  // The five named voices from here on are heard only in this group's loops; the pads below have
  // voices of their own. Changing one of these leaves the one-shots as they are.
  auto kick = [s] { return Kick({.pitch = s.kick, .decay = s.kickDecay, .drive = s.kickDrive, .seed = s.seed + 60}); };
  auto snare = [s] {
    return Snare({.tone = s.snare, .noiseDecay = s.snareDecay, .drive = s.drive, .seed = s.seed + 61});
  };
  auto hat = [s] { return HiHat({.scale = s.hat, .decay = 0.05, .seed = s.seed + 62}); };
  auto crash = [s] { return Cymbal({.scale = s.cymbal, .decay = s.cymbalDecay, .seed = s.seed + 63}); };
  // A factory: tom(1.5) returns a render function for a tom at 1.5 times s.tom. The inner lambda
  // copies f because it runs long after this call has ended. The seed offset is 64 for every
  // factor, so the toms of a loop differ in pitch alone.
  auto tom = [s](double f) {
    return [s, f] { return Membrane({.freq = s.tom * f, .decay = 0.3, .seed = s.seed + 64}); };
  };
  // Rock Beat is one bar: kick on 0 and 2.5, snare on 1 and 3, and eight hats half a beat apart,
  // which fill 8 x 0.5 = 4 beats. Half Time spans two bars, so it needs sixteen hats, and its
  // snare falls on 2 and 6, once per bar. A change in the number of bars must be matched in these
  // beat lists.
  double bpm = s.bpm;
  return {
      Pad("China", kYellow,
          [s] {
            // The four cymbal pads of this group have fixed decays (0.9, 1.4, 1.0 and 0.2). A
            // style's cymbalDecay reaches only the crash inside the loop.
            return Cymbal(
                {.scale = 1.15 * s.cymbal, .decay = 0.9, .highPass = 2500, .noise = 0.9, .seed = s.seed + 50});
          }),
      Pad("Crash 2", kYellow, [s] { return Cymbal({.scale = 0.9 * s.cymbal, .decay = 1.4, .seed = s.seed + 51}); }),
      Pad("Ride Bell", kCyan,
          [s] {
            // Twice the bell of the ride in DrumGroup and a third of its noise, so the bell tone
            // stands out from the wash.
            return Cymbal(
                {.scale = s.cymbal, .decay = 1.0, .noise = 0.1, .bell = 1.2, .bellFreq = 810, .seed = s.seed + 52});
          }),
      Pad("Stack", kYellow,
          [s] {
            return Cymbal({.scale = 1.6 * s.cymbal, .decay = 0.2, .noise = 1.0, .length = 0.8, .seed = s.seed + 53});
          }),
      Pad("Cowbell", kOrange, [] { return Cowbell({}); }),
      Pad("Rack Tom 1", kGreen, [s] { return Membrane({.freq = s.tom * 1.8, .decay = 0.25, .seed = s.seed + 54}); }),
      Pad("Rack Tom 2", kGreen, [s] { return Membrane({.freq = s.tom * 1.45, .decay = 0.28, .seed = s.seed + 55}); }),
      Pad("Rack Tom 3", kGreen, [s] { return Membrane({.freq = s.tom * 1.1, .decay = 0.32, .seed = s.seed + 56}); }),
      Pad("Floor Tom 2", kGreen,
          [s] { return Membrane({.freq = s.tom * 0.65, .decay = 0.5, .length = 1.4, .seed = s.seed + 57}); }),
      Pad("Rimshot", kRed,
          [s] {
            // Noise decay and drive are constants here, so this pad keeps its short, hard
            // character in styles with a long or soft snare; only its tone follows the style.
            return Snare({.tone = s.snare * 1.1, .noiseDecay = 0.12, .snap = 1.0, .drive = 2.6, .seed = s.seed + 58});
          }),
      Pad("Kick Tight", kPurple,
          [s] {
            // Sweep, decay and click are fixed, so the pad stays short even when the style's own
            // kick booms.
            return Kick({.pitch = s.kick * 1.2, .sweep = 0.02, .decay = 0.15, .click = 0.8, .seed = s.seed + 59});
          }),
      Pad(
          "Snare Ghost", kRed,
          [s] { return Snare({.tone = s.snare, .noise = 0.6, .noiseDecay = 0.08, .snap = 0.1, .seed = s.seed + 65}); },
          60),
      LoopPad("Rock Beat", kPink, bpm, 1,
              {{kick, {0, 2.5}, 1.0f}, {snare, {1, 3}, 0.85f}, {hat, Every(0, 0.5, 8), 0.35f}}),
      LoopPad(
          "Half Time", kPink, bpm, 2,
          {{kick, {0, 1.5, 4, 5.75}, 1.0f}, {snare, {2, 6}, 0.9f}, {hat, Every(0, 0.5, 16), 0.3f}, {crash, {0}, 0.5f}}),
      LoopPad("Tom Groove", kPink, bpm, 1,
              {{kick, {0, 2}, 1.0f},
               {tom(1.5), {0.5, 1.5}, 0.6f},
               {tom(1.0), {2.5, 3.25}, 0.6f},
               {tom(0.7), {3.5}, 0.7f},
               {snare, {1, 3}, 0.8f}}),
  };
}

// Hand drums, metallophones and a gong, tuned through s.hand, with the cowbell at fixed pitches.
// The strokes named first are shared by pads and loops, except the kick, which is heard only in
// the Dangdut Loop.
PadGroup IndonesianGroup(const DrumStyle& s) {
  auto dhang = [s] { return Membrane(KendangDhang(s)); };
  auto tak = [s] { return Membrane(KendangTak(s)); };
  auto dlang = [s] { return Membrane(KendangDlang(s)); };
  auto ketipung = [s] { return Membrane(Ketipung(s)); };
  auto tambourine = [s] { return Tambourine({.decay = 0.25, .skin = 0.05, .length = 0.7, .seed = s.seed + 44}); };
  auto shaker = [s] { return Shaker({.seed = s.seed + 45}); };
  auto kick = [s] { return Kick({.pitch = s.kick, .decay = s.kickDecay, .seed = s.seed + 46}); };
  // The Dangdut Loop is two bars long. Bars({0.5, 1.5, 3.5}, 2) repeats the dhang at 4.5, 5.5 and
  // 7.5, the tambourine takes the eight off-beats from 0.5 to 7.5, and the gong is struck once, at
  // 0, to mark where the loop begins again.
  double bpm = s.bpm;
  return {
      Pad("Gong", kYellow, [s] { return Modal(Gong(68 * s.hand)); }),
      Pad("Saron 1", kCyan, [s] { return Modal(Metallophone(Pelog(0, 560 * s.hand))); }),
      Pad("Saron 2", kCyan, [s] { return Modal(Metallophone(Pelog(2, 560 * s.hand))); }),
      Pad("Cowbell", kOrange, [] { return Cowbell({.low = 587, .high = 845, .decay = 0.22}); }),
      Pad("Tambourine", kBlue, tambourine),
      Pad("Kendang Dhang", kPurple, dhang),
      Pad("Kendang Tak", kRed, tak),
      Pad("Ketipung", kRed, ketipung),
      Pad("Rebana", kGreen,
          [s] {
            // At 125 this fills the gap between dhang's 72 and dlang's 176.
            return Membrane({.freq = 125 * s.hand,
                             .bend = 0.15,
                             .decay = 0.22,
                             .overtones = 0.7,
                             .stick = 0.4,
                             .slap = 0.4,
                             .slapDecay = 0.05,
                             .length = 0.9,
                             .seed = s.seed + 47});
          }),
      Pad("Shaker", kBlue, shaker),
      // A high conga, clear of the toms' pitches.
      Pad("Conga", kGreen, [s] { return Membrane(Conga(290 * s.hand, 0.1, s.seed + 48)); }),
      Pad("Kendang Dlang", kPurple, dlang),
      LoopPad(
          "Kendang Loop", kPink, bpm, 1,
          {{dhang, {0, 1.5, 2}, 1.0f}, {tak, {1, 3}, 0.7f}, {ketipung, {2.5, 3.5, 3.75}, 0.6f}, {dlang, {2.75}, 0.7f}}),
      LoopPad("Percussion Loop", kPink, bpm, 1,
              {{shaker, Every(0, 0.5, 8), 0.5f},
               {tambourine, {1, 3}, 0.8f},
               {[] { return Cowbell({.low = 587, .high = 845, .decay = 0.22}); }, {0, 1.5, 2.5}, 0.4f}}),
      LoopPad("Dangdut Loop", kPink, bpm, 2,
              {{kick, {0, 2, 4, 6}, 0.9f},
               {dhang, Bars({0.5, 1.5, 3.5}, 2), 0.8f},
               {tak, Bars({1, 3}, 2), 0.6f},
               {ketipung, Bars({2.5, 2.75}, 2), 0.5f},
               {tambourine, Every(0.5, 1, 8), 0.45f},
               {[s] { return Modal(Gong(68 * s.hand)); }, {0}, 0.5f}}),
  };
}

// Congas, bongos and timbales follow s.hand, while the agogo and claves keep fixed pitches
// whatever the style is.
PadGroup LatinGroup(const DrumStyle& s) {
  // Takes a pitch and a seed offset. The Latin Groove calls it with the same pair as the Timbale
  // Hi pad, 520 and 77, so loop and pad render the same stroke.
  auto timbale = [s](double f, uint64_t k) {
    return [s, f, k] {
      return Membrane({.freq = f * s.hand,
                       .bend = 0.05,
                       .decay = 0.35,
                       .overtones = 0.9,
                       .stick = 0.7,
                       .stickTone = 4000,
                       .length = 1.2,
                       .seed = s.seed + k});
    };
  };
  auto agogo = [](double f) { return [f] { return Modal(Kettle(f, 0.8)); }; };
  // The partials are set by hand here instead of coming from a helper such as Kettle. Nothing is
  // captured, so each style gets the same claves.
  auto claves = [] {
    ModalParams p;
    p.freq = 2500;
    p.partials = {{1.0, 1.0, 0.06}, {2.76, 0.3, 0.02}};
    p.strike = 0.2;
    p.length = 0.4;
    return Modal(p);
  };
  auto congaOpen = [s] { return Membrane(Conga(200 * s.hand, 0.1, s.seed + 70)); };
  // A slap of 0.9 crosses the 0.5 limit in Conga and selects the short decay; the open conga,
  // tumba and bongos stay below it and ring.
  auto congaSlap = [s] { return Membrane(Conga(230 * s.hand, 0.9, s.seed + 71)); };
  auto tumba = [s] { return Membrane(Conga(150 * s.hand, 0.1, s.seed + 72)); };
  auto bongoHi = [s] { return Membrane(Conga(420 * s.hand, 0.2, s.seed + 73)); };
  auto bongoLo = [s] { return Membrane(Conga(300 * s.hand, 0.2, s.seed + 74)); };
  // A scrape built from one short tick laid down fourteen times, 0.025 s apart. The tick's length
  // of 0.05 is twice that spacing, so neighbours overlap into one rough sound. Gain falls by 0.03
  // per tick, from 1.0 to 0.61. The last tick starts at 0.325 s, which leaves 0.125 s of the
  // buffer for its tail.
  auto guiro = [s] {
    Samples tick = Shaker({.band = 4200, .swell = 0.002, .decay = 0.012, .length = 0.05, .seed = s.seed + 75});
    // The constructor fills the buffer with zeros, which the mixing relies on.
    Samples out(Frames(0.45));
    for (int k = 0; k < 14; ++k) Mix(out, tick, Frames(0.025 * k), 1.0f - 0.03f * k);
    // Overlapping ticks add up to an unpredictable peak, so the finished scrape is levelled and
    // its silent tail trimmed here.
    FinishOneShot(out);
    return out;
  };
  auto shaker = [s] { return Shaker({.band = 5500, .seed = s.seed + 76}); };
  // In the Tumbao the claves play 0, 0.75, 1.5, 2.5 and 3, the son clave pattern squeezed into one
  // bar. The Bongo Loop offsets its shaker by 0.25, so it falls between the high bongo's half-beat
  // strokes instead of on them.
  double bpm = s.bpm;
  return {
      Pad("Timbale Hi", kOrange, timbale(520, 77)),
      Pad("Timbale Lo", kOrange, timbale(390, 78)),
      Pad("Agogo Hi", kYellow, agogo(920)),
      Pad("Agogo Lo", kYellow, agogo(690)),
      Pad("Claves", kPink, claves),
      Pad("Conga Open", kGreen, congaOpen),
      Pad("Conga Slap", kRed, congaSlap),
      Pad("Quinto", kGreen, [s] { return Membrane(Conga(280 * s.hand, 0.1, s.seed + 79)); }),
      Pad("Tumba", kPurple, tumba),
      Pad("Guiro", kBlue, guiro),
      Pad("Bongo Hi", kCyan, bongoHi),
      Pad("Bongo Lo", kCyan, bongoLo),
      LoopPad("Tumbao", kPink, bpm, 1,
              {{congaSlap, {1, 3}, 0.8f},
               {congaOpen, {3.5, 0}, 0.9f},
               {tumba, {2.5}, 0.9f},
               {claves, {0, 0.75, 1.5, 2.5, 3}, 0.5f}}),
      LoopPad("Bongo Loop", kPink, bpm, 1,
              {{bongoHi, Every(0, 0.5, 8), 0.7f}, {bongoLo, {1.75, 3.75}, 0.8f}, {shaker, Every(0.25, 0.5, 8), 0.35f}}),
      LoopPad("Latin Groove", kPink, bpm, 2,
              {{tumba, {0, 2.5, 4, 6.5}, 0.9f},
               {congaSlap, Bars({1, 3}, 2), 0.7f},
               {timbale(520, 77), {3.5, 7.5, 7.75}, 0.6f},
               {agogo(920), Bars({0, 0.5, 1.5}, 2), 0.35f},
               {agogo(690), Bars({2, 3}, 2), 0.35f},
               {shaker, Every(0, 0.5, 16), 0.3f}}),
  };
}

// Tuned metal in slendro, with pitches derived from a single base of 262 times s.hand, so saron,
// bonang, kenong and kethuk stay in tune with each other when the style changes. The gongs scale
// with s.hand directly.
PadGroup GamelanGroup(const DrumStyle& s) {
  double base = 262 * s.hand;
  // Degrees count from 0 to 4, while the pad labels follow the cipher notation of slendro, which
  // skips 4: degrees 0, 1, 2, 3 and 4 are Saron 1, 2, 3, 5 and 6. Mind the shift when editing the
  // loops, where saron(3) is the note called 5.
  auto saron = [base](int degree) { return [base, degree] { return Modal(Metallophone(Slendro(degree, base))); }; };
  // Doubling the frequency puts the bonang an octave above the saron of the same degree; the
  // kenong and kethuk below are halved and so lie an octave under it.
  auto bonang = [base](int degree) { return [base, degree] { return Modal(Kettle(Slendro(degree, base) * 2, 1.2)); }; };
  auto gong = [s] { return Modal(Gong(62 * s.hand)); };
  auto kenong = [base] { return Modal(Kettle(Slendro(2, base) / 2, 2.2)); };
  auto kethuk = [base] {
    ModalParams p = Kettle(Slendro(0, base) / 2, 0.6);
    // Cutting each partial's decay to a fifth turns the ringing kettle into a short, damped stroke
    // without touching its pitch. The loop variable must be a reference, or the changes would be
    // made to copies.
    for (Partial& part : p.partials) part.decay *= 0.2;
    return Modal(p);
  };
  // The same parameter functions and seed offsets as in IndonesianGroup, so for one style both
  // boards have identical kendang strokes.
  auto dhang = [s] { return Membrane(KendangDhang(s)); };
  auto tak = [s] { return Membrane(KendangTak(s)); };
  auto dlang = [s] { return Membrane(KendangDlang(s)); };
  // Lancaran gives the sarons one note on each of its eight beats, in pad labels 1 2 3 6 5 3 6 5.
  // The kethuk falls on off-beats, the kenong marks the middle at 4 and the gong the start. The
  // Bonang Loop likewise fills each half beat from 0 to 3.5 exactly once, so moving a note leaves
  // a hole in one place and a double stroke in another.
  double bpm = s.bpm;
  return {
      Pad("Gong Ageng", kYellow, gong),
      Pad("Kempul", kYellow, [s] { return Modal(Gong(98 * s.hand, 2.8)); }),
      Pad("Kenong", kOrange, kenong),
      Pad("Kethuk", kOrange, kethuk),
      Pad("Bonang", kOrange, bonang(3)),
      Pad("Saron 1", kCyan, saron(0)),
      Pad("Saron 2", kCyan, saron(1)),
      Pad("Saron 3", kCyan, saron(2)),
      Pad("Saron 5", kCyan, saron(3)),
      Pad("Saron 6", kCyan, saron(4)),
      Pad("Kendang Dhang", kPurple, dhang),
      Pad("Kendang Tak", kRed, tak),
      LoopPad("Lancaran", kPink, bpm, 2,
              {{saron(0), {0}, 0.7f},
               {saron(1), {1}, 0.7f},
               {saron(2), {2, 5}, 0.7f},
               {saron(4), {3, 6}, 0.7f},
               {saron(3), {4, 7}, 0.7f},
               {kethuk, {0.5, 2.5, 4.5, 6.5}, 0.5f},
               {kenong, {4}, 0.6f},
               {gong, {0}, 0.8f}}),
      LoopPad("Kendang Loop", kPink, bpm, 1,
              {{dhang, {0, 2, 2.75}, 1.0f}, {tak, {1, 1.5, 3}, 0.7f}, {dlang, {3.5}, 0.8f}}),
      LoopPad("Bonang Loop", kPink, bpm, 1,
              {{bonang(0), {0, 1}, 0.6f},
               {bonang(1), {0.5, 2}, 0.6f},
               {bonang(3), {1.5, 3}, 0.6f},
               {bonang(2), {2.5, 3.5}, 0.6f}}),
  };
}

// Mostly fixed sounds: besides seeds and tempo, the style shapes only the plain kick that the
// House and Breaks loops use. Boards of different styles therefore sound much alike here, by
// contrast with the drum groups.
PadGroup ElectronicGroup(const DrumStyle& s) {
  // The long decay of 0.9 needs the longer length of 2.2, or the boom would be cut off early.
  // Pitch and sweep are constants, so this kick does not follow s.kick.
  auto kick808 = [s] {
    return Kick({.pitch = 45,
                 .startPitch = 110,
                 .sweep = 0.06,
                 .decay = 0.9,
                 .click = 0.1,
                 .drive = 1.2,
                 .length = 2.2,
                 .seed = s.seed + 80});
  };
  auto kick = [s] { return Kick({.pitch = s.kick, .decay = s.kickDecay, .drive = s.kickDrive, .seed = s.seed + 81}); };
  auto clap = [s] { return Clap({.spread = 0.014, .tail = 0.25, .bursts = 5, .seed = s.seed + 82}); };
  auto hat = [s] { return HiHat({.scale = 1.3, .decay = 0.02, .seed = s.seed + 83}); };
  auto openHat = [s] { return HiHat({.scale = 1.3, .decay = 0.2, .length = 0.6, .seed = s.seed + 84}); };
  auto trapSnare = [s] {
    return Snare({.tone = 240, .noiseDecay = 0.12, .band = 5500, .snap = 0.8, .drive = 2.0, .seed = s.seed + 85});
  };
  // Uses the kick voice as an effect: the pitch drops from 2400 to 90 with a sweep of only 0.02,
  // and with the click at 0 that fall is what is heard.
  auto zap = [s] {
    return Kick({.pitch = 90,
                 .startPitch = 2400,
                 .sweep = 0.02,
                 .decay = 0.12,
                 .click = 0,
                 .drive = 1,
                 .length = 0.4,
                 .seed = s.seed + 86});
  };
  // The Trap Loop runs at half the tempo, so its single bar lasts as long as two bars of the
  // others: at 140 bpm about 3.43 s against 1.71 s. Its extra hats at 3.125, 3.375 and 3.625 fall
  // halfway between the regular quarter-beat ones and make a roll near the end. In the Breaks Loop
  // the trap snare appears twice because its stroke at 3.75 needs a lower gain.
  double bpm = s.bpm;
  return {
      Pad("Zap", kPink, zap),
      Pad("Blip", kPink,
          [s] {
            // Setting bend, overtones and stick to 0 strips the drum voice down towards a plain,
            // steady tone at 880.
            return Membrane(
                {.freq = 880, .bend = 0, .decay = 0.08, .overtones = 0, .stick = 0, .length = 0.4, .seed = s.seed});
          }),
      Pad("Synth Tom Hi", kGreen,
          [] {
            // A bend of 1.0, nearly three times the 0.35 of the acoustic Tom Hi, makes the falling
            // pitch the main feature. No style is captured, so both synth toms are the same on
            // each board.
            return Membrane({.freq = 300, .bend = 1.0, .bendTime = 0.12, .decay = 0.3, .overtones = 0, .stick = 0.05});
          }),
      Pad("Synth Tom Lo", kGreen,
          [] {
            return Membrane({.freq = 170, .bend = 1.0, .bendTime = 0.14, .decay = 0.35, .overtones = 0, .stick = 0.05});
          }),
      Pad("Cymbal FX", kYellow, [s] { return Cymbal({.scale = 1.8, .decay = 0.8, .seed = s.seed + 87}); }),
      Pad("808 Kick", kPurple, kick808),
      Pad("Trap Snare", kRed, trapSnare),
      Pad("Clap Wide", kOrange, clap),
      Pad("Snap", kOrange, [s] { return Clap({.band = 2500, .tail = 0.04, .bursts = 1, .seed = s.seed + 88}); }),
      Pad("Hat Tick", kBlue, hat),
      Pad("Cowbell 808", kOrange, [] { return Cowbell({.low = 540, .high = 800, .decay = 0.35}); }),
      Pad("Rim Synth", kPink, [] { return Rim({.tone = 2200, .body = 700, .decay = 0.02}); }),
      LoopPad("House Loop", kPink, bpm, 1,
              {{kick, Every(0, 1, 4), 1.0f},
               {clap, {1, 3}, 0.7f},
               {openHat, Every(0.5, 1, 4), 0.45f},
               {hat, Every(0.25, 0.5, 8), 0.25f}}),
      LoopPad("Trap Loop", kPink, bpm / 2, 1,
              {{kick808, {0, 2.5}, 1.0f},
               {trapSnare, {2}, 0.8f},
               {hat, Every(0, 0.25, 16), 0.3f},
               {hat, {3.125, 3.375, 3.625}, 0.25f}}),
      LoopPad("Breaks Loop", kPink, bpm, 1,
              {{kick, {0, 1.75, 2.5}, 1.0f},
               {trapSnare, {1, 3}, 0.8f},
               {trapSnare, {3.75}, 0.35f},
               {hat, Every(0, 0.5, 8), 0.35f}}),
  };
}

}  // namespace dp::content
