/*
 * Composes a song by rule from a SongStyle and serialises it as a standard MIDI file. Compose
 * carries a running beat through a two-bar intro, eight-bar sections that alternate verse and
 * chorus, and an ending, while the bar functions add notes through one Writer per track. The drum
 * and lead parts share one random generator, so the order of those calls is part of the result for
 * a given seed. Compose sorts the tracks at the end, and ToStandardMidiFile relies on that order
 * to write the time steps between events.
 */
#include "content/midi.h"

#include <algorithm>
#include <array>

#include "content/dsp.h"

namespace dp::content {
namespace {

constexpr uint8_t kDrumChannel = 9;
enum Drum : uint8_t {
  kKick = 36,
  kSideStick = 37,
  kSnare = 38,
  kClosedHat = 42,
  kPedalHat = 44,
  kOpenHat = 46,
  kCrash = 49,
  kRide = 51,
  kTambourine = 54,
  kMuteHighConga = 62,
  kOpenHighConga = 63,
  kLowConga = 64,
  kShaker = 70
};

// minor picks the third above the chord's root: 3 semitones when set, 4 when not.
struct Chord {
  int offset;  // semitones above the key's tonic
  bool minor;
};

// Adds events for one track and channel to a song it only refers to, so the song must outlive it
// and must already have that track. Several writers share one song, and an event later than
// endTick moves endTick forward.
class Writer {
 public:
  Writer(MidiSong& song, size_t track, uint8_t channel) : song_(song), track_(track), channel_(channel) {}
  void Program(uint8_t program) { Add(0, 0xC0, program, 0); }
  // A note from beat start lasting beats; beats count from the song's start.
  void Note(double start, double beats, int note, int velocity) {
    auto on = Tick(start);
    // The note-off comes a tick before the nominal end, so a following note of the same pitch does
    // not start while this one sounds: one beat from 0 gives ticks 0 and 479. The max keeps very
    // short notes at one tick or more.
    auto off = std::max(on + 1, Tick(start + beats) - 1);
    // Velocity stays at 1 or above because a note-on with velocity 0 counts as a note-off.
    Add(on, 0x90, static_cast<uint8_t>(std::clamp(note, 0, 127)), static_cast<uint8_t>(std::clamp(velocity, 1, 127)));
    Add(off, 0x80, static_cast<uint8_t>(std::clamp(note, 0, 127)), 0);
  }

 private:
  // beat must not be negative, since the tick is unsigned.
  uint32_t Tick(double beat) const { return static_cast<uint32_t>(std::lround(beat * song_.ticksPerBeat)); }
  void Add(uint32_t tick, uint8_t status, uint8_t a, uint8_t b) {
    song_.tracks[track_].push_back({tick, static_cast<uint8_t>(status | channel_), a, b});
    song_.endTick = std::max(song_.endTick, tick);
  }
  MidiSong& song_;
  size_t track_;
  uint8_t channel_;
};

// Returns eight chords, one for each bar of a section, which Compose indexes by bar number. The
// minor key is decided first, so a minor rock song takes the minor lists.
std::vector<Chord> Progression(const SongStyle& s, bool chorus) {
  if (s.minor) {
    if (chorus) return {{5, false}, {7, false}, {0, true}, {0, true}, {5, false}, {3, false}, {7, false}, {7, false}};
    return {{0, true}, {0, true}, {5, true}, {5, true}, {7, false}, {7, false}, {0, true}, {0, true}};
  }
  if (s.groove == Groove::Rock) {
    if (chorus)
      return {{0, false}, {10, false}, {5, false}, {0, false}, {0, false}, {10, false}, {5, false}, {7, false}};
    return {{0, false}, {0, false}, {5, false}, {5, false}, {10, false}, {5, false}, {0, false}, {7, false}};
  }
  if (chorus) return {{5, false}, {7, false}, {4, true}, {9, true}, {5, false}, {7, false}, {0, false}, {0, false}};
  return {{0, false}, {7, false}, {9, true}, {5, false}, {0, false}, {7, false}, {9, true}, {5, false}};
}

// One bar of drums at bar start b (in beats); fill marks the last bar of a section.
void DrumBar(Writer& d, Groove groove, double b, bool fill, Random& rng) {
  // Each hit draws one random number, so adding or dropping a hit also shifts the draws for the
  // drums and melody that follow.
  auto hit = [&](Drum drum, double beat, int velocity) {
    d.Note(b + beat, 0.25, drum, velocity + static_cast<int>(rng.Unit() * 8));
  };
  switch (groove) {
    case Groove::Dangdut:
    case Groove::Koplo: {
      bool koplo = groove == Groove::Koplo;
      for (double beat : {0.0, 1.5, 2.0}) hit(Drum::kLowConga, beat, 105);
      for (double beat : {1.0, 3.0}) hit(Drum::kOpenHighConga, beat, 95);
      for (double beat : {2.5, 3.5, 3.75}) hit(Drum::kMuteHighConga, beat, 80);
      hit(Drum::kKick, 0, 110);
      hit(Drum::kKick, koplo ? 1.5 : 2.0, 100);
      if (koplo)
        for (double beat = 0.5; beat < 4; beat += 1) hit(Drum::kTambourine, beat, 90);
      else
        for (double beat : {1.0, 3.0}) hit(Drum::kTambourine, beat, 85);
      if (fill)
        for (double beat : {3.0, 3.25, 3.5, 3.75}) hit(Drum::kOpenHighConga, beat, 100);
      break;
    }
    case Groove::Pop:
    case Groove::Ballad: {
      bool ballad = groove == Groove::Ballad;
      hit(Drum::kKick, 0, 105);
      hit(Drum::kKick, ballad ? 2.5 : 2.0, 95);
      if (!ballad) hit(Drum::kKick, 2.5, 80);
      hit(ballad ? Drum::kSideStick : Drum::kSnare, 1, 95);
      hit(ballad ? Drum::kSideStick : Drum::kSnare, 3, 100);
      for (double beat = 0; beat < 4; beat += 0.5)
        hit(Drum::kClosedHat, beat, beat == static_cast<int>(beat) ? 80 : 60);
      if (fill) {
        hit(Drum::kSnare, 3.5, 90);
        hit(Drum::kSnare, 3.75, 100);
      }
      break;
    }
    case Groove::Rock:
      for (double beat : {0.0, 1.5, 2.0, 2.5}) hit(Drum::kKick, beat, 110);
      for (double beat : {1.0, 3.0}) hit(Drum::kSnare, beat, 115);
      for (double beat = 0; beat < 4; beat += 0.5) hit(Drum::kRide, beat, beat == static_cast<int>(beat) ? 90 : 70);
      // The fill grows louder by sixteenths: 90, 100, 110, 120 before the random part is added.
      if (fill)
        for (double beat = 3.0; beat < 4; beat += 0.25) hit(Drum::kSnare, beat, 90 + static_cast<int>((beat - 3) * 40));
      break;
    case Groove::Reggae:
      hit(Drum::kKick, 2, 110);
      hit(Drum::kSideStick, 2, 100);
      // Hats between the beats come 0.08 of a beat late, about 38 ticks at 480 per beat, which
      // gives the bar its swing.
      for (double beat = 0; beat < 4; beat += 0.5)
        hit(Drum::kClosedHat, beat + (beat != static_cast<int>(beat) ? 0.08 : 0), 70);
      if (fill) hit(Drum::kOpenHat, 3.5, 90);
      break;
    case Groove::Funk:
      for (double beat : {0.0, 0.75, 2.5}) hit(Drum::kKick, beat, 110);
      for (double beat : {1.0, 3.0}) hit(Drum::kSnare, beat, 112);
      for (double beat : {1.75, 2.25, 3.75}) hit(Drum::kSnare, beat, 45);
      // beat * 4 counts sixteenths, so the odd ones, such as 0.25 and 0.75, get the soft stroke.
      for (double beat = 0; beat < 4; beat += 0.25)
        hit(Drum::kClosedHat, beat, static_cast<int>(beat * 4) % 2 ? 55 : 80);
      hit(Drum::kShaker, 0.5, 60);
      if (fill) hit(Drum::kOpenHat, 3.5, 90);
      break;
  }
}

void BassBar(Writer& w, Groove groove, double b, int root, Chord chord) {
  // Two octaves below the tonic: root 57 with chord offset 5 gives 38, and the fifth above it is
  // 45.
  int n = root - 24 + chord.offset;
  int fifth = n + 7;
  switch (groove) {
    case Groove::Dangdut:
    case Groove::Koplo:
      w.Note(b, 1.0, n, 100);
      w.Note(b + 1.5, 0.5, n, 85);
      w.Note(b + 2, 1.0, fifth, 95);
      w.Note(b + 3.5, 0.5, n + 12, 80);
      break;
    case Groove::Pop:
    case Groove::Ballad:
      w.Note(b, 1.5, n, 100);
      w.Note(b + 1.5, 0.5, n, 80);
      w.Note(b + 2, 2.0, groove == Groove::Ballad ? n : fifth, 90);
      break;
    case Groove::Rock:
      for (double beat = 0; beat < 4; beat += 0.5) w.Note(b + beat, 0.45, n, beat == 0 ? 110 : 90);
      break;
    case Groove::Reggae:
      w.Note(b + 0.5, 1.0, n, 105);
      w.Note(b + 2, 0.5, n + (chord.minor ? 3 : 4), 90);
      w.Note(b + 2.5, 1.0, fifth, 95);
      break;
    case Groove::Funk:
      w.Note(b, 0.5, n, 110);
      w.Note(b + 0.75, 0.25, n + 12, 90);
      w.Note(b + 1.5, 0.25, n, 85);
      w.Note(b + 2.5, 0.5, n + 10, 95);
      w.Note(b + 3.25, 0.25, fifth, 90);
      break;
  }
}

void ChordBar(Writer& w, Groove groove, double b, int root, Chord chord) {
  // One octave below the tonic: for root 57 and a major chord at offset 7 the triad is 52, 56, 59.
  int n = root - 12 + chord.offset;
  std::array<int, 3> notes = {n, n + (chord.minor ? 3 : 4), n + 7};
  auto play = [&](double beat, double length, int velocity) {
    for (int note : notes) w.Note(b + beat, length, note, velocity);
  };
  switch (groove) {
    case Groove::Reggae:
    case Groove::Funk:
      // The off-beat chop.
      for (double beat : {1.0, 3.0}) play(beat, 0.35, 85);
      if (groove == Groove::Funk) play(2.75, 0.2, 70);
      break;
    case Groove::Dangdut:
    case Groove::Koplo:
      for (double beat : {0.5, 1.5, 2.5, 3.5}) play(beat, 0.4, 70);
      break;
    default:
      play(0, 4, 65);
      break;
  }
}

// A tune from chord tones and steps between them, one phrase per two bars.
void LeadBar(Writer& w, double b, int root, Chord chord, bool minor, Random& rng) {
  constexpr std::array<int, 7> kMajor = {0, 2, 4, 5, 7, 9, 11};
  constexpr std::array<int, 7> kMinor = {0, 2, 3, 5, 7, 8, 10};
  const auto& scale = minor ? kMinor : kMajor;
  // Becomes the scale degree of the chord's root. An offset the scale lacks, such as 10 in major,
  // leaves 0, so the search below works from the tonic.
  int chordDegree = 0;
  for (size_t i = 0; i < scale.size(); ++i)
    if (scale[i] == chord.offset) chordDegree = static_cast<int>(i);
  double beat = 0;
  int degree = chordDegree + static_cast<int>(rng.Unit() * 3) * 2;
  while (beat < 4) {
    double length = rng.Unit() < 0.5 ? 0.5 : (rng.Unit() < 0.5 ? 1.0 : 1.5);
    // Cuts the last note at the bar line, so the loop ends exactly at 4. Lengths are multiples of
    // a half, which makes the comparisons with 0 and 2 below exact.
    length = std::min(length, 4 - beat);
    // Strong beats land on a tone of the chord, so the tune sits on the harmony.
    if (beat == 0 || beat == 2) {
      int best = chordDegree;
      // Looks for the chord tone nearest to degree: root, third and fifth are steps 0, 2 and 4
      // modulo 7. Adding 7 keeps the step non-negative below the root: with chordDegree 4,
      // candidate 1 lies at -3, which becomes 4, a fifth. On a tie the earlier choice stays.
      for (int candidate = chordDegree - 7; candidate <= chordDegree + 9; ++candidate) {
        int step = ((candidate - chordDegree) % 7 + 7) % 7;
        bool chordTone = step == 0 || step == 2 || step == 4;
        if (chordTone && std::abs(candidate - degree) < std::abs(best - degree)) best = candidate;
      }
      degree = std::clamp(best, -2, 9);
    }
    // A fixed -1 is enough for negative degrees because the clamps stop at -2. With root 57 in
    // major, degree 9 gives 57 + 12 + 4 + 12 = 85 and degree -2 gives 57 + 12 + 9 - 12 = 66.
    int octave = degree >= 0 ? degree / 7 : -1;
    int note = root + 12 + scale[static_cast<size_t>(((degree % 7) + 7) % 7)] + 12 * octave;
    // A draw of 0.15 or less leaves a rest, and then no velocity is drawn.
    if (rng.Unit() > 0.15) w.Note(b + beat, length, note, 80 + static_cast<int>(rng.Unit() * 20));
    degree = std::clamp(degree + static_cast<int>(rng.Unit() * 5) - 2, -2, 9);
    beat += length;
  }
}

}  // namespace

MidiSong Compose(const SongStyle& s) {
  MidiSong song;
  song.title = s.title;
  song.bpm = s.bpm;
  // Has to come before the writers add anything, as they index the tracks directly.
  song.tracks.resize(4);
  Writer drums(song, 0, kDrumChannel), bass(song, 1, 0), chords(song, 2, 1), lead(song, 3, 2);
  bass.Program(static_cast<uint8_t>(s.bassProgram));
  chords.Program(static_cast<uint8_t>(s.chordProgram));
  lead.Program(static_cast<uint8_t>(s.leadProgram));
  Random rng(s.seed);
  auto verse = Progression(s, false), chorus = Progression(s, true);
  double beat = 0;
  // Intro: chords and drums, two bars.
  for (int bar = 0; bar < 2; ++bar, beat += 4) {
    ChordBar(chords, s.groove, beat, s.root, verse[0]);
    DrumBar(drums, s.groove, beat, bar == 1, rng);
  }
  drums.Note(beat, 1, Drum::kCrash, 100);
  for (int section = 0; section < s.sections; ++section) {
    bool isChorus = section % 2 == 1;
    const auto& progression = isChorus ? chorus : verse;
    for (int bar = 0; bar < 8; ++bar, beat += 4) {
      Chord chord = progression[static_cast<size_t>(bar)];
      DrumBar(drums, s.groove, beat, bar == 7, rng);
      BassBar(bass, s.groove, beat, s.root, chord);
      ChordBar(chords, s.groove, beat, s.root, chord);
      // The melody waits for the first chorus and then plays in every later section.
      if (s.lead && (isChorus || section > 1)) LeadBar(lead, beat, s.root, chord, s.minor, rng);
    }
    drums.Note(beat, 1, Drum::kCrash, 95);
  }
  // Ending: the tonic held under a last crash.
  Chord tonic{0, s.minor};
  // The bass plays a plain ballad bar whatever the groove, then one last note that ends together
  // with the chords, six beats into the ending.
  BassBar(bass, Groove::Ballad, beat, s.root, tonic);
  for (int note : {0, s.minor ? 3 : 4, 7}) chords.Note(beat, 6, s.root - 12 + note, 75);
  bass.Note(beat + 4, 2, s.root - 24, 90);
  drums.Note(beat, 1, Drum::kKick, 110);
  drums.Note(beat, 1, Drum::kCrash, 110);
  drums.Note(beat + 4, 1, Drum::kKick, 100);
  // Note pushes the on and off of a note together, so the lists are out of time order until this
  // sort. stable_sort keeps events of equal tick and rank in the order they were added.
  for (auto& track : song.tracks)
    std::stable_sort(track.begin(), track.end(), [](const MidiEvent& a, const MidiEvent& b) {
      // At one tick programs come first, then note-offs, so a repeated note restarts cleanly.
      auto rank = [](const MidiEvent& e) { return (e.status & 0xF0) == 0xC0 ? 0 : (e.status & 0xF0) == 0x80 ? 1 : 2; };
      return a.tick != b.tick ? a.tick < b.tick : rank(a) < rank(b);
    });
  return song;
}

std::vector<uint8_t> ToStandardMidiFile(const MidiSong& song) {
  std::vector<uint8_t> out;
  auto u32 = [&](uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
  };
  auto u16 = [&](uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
  };
  // Variable-length number: seven bits a byte, highest first, with the top bit set on all but the
  // last byte. The buffer fills from the low end and is copied out backwards; 480 becomes 0x83
  // 0x60.
  auto variable = [](std::vector<uint8_t>& bytes, uint32_t v) {
    uint8_t buffer[5];
    int count = 0;
    buffer[count++] = v & 0x7F;
    while (v >>= 7) buffer[count++] = static_cast<uint8_t>((v & 0x7F) | 0x80);
    while (count--) bytes.push_back(buffer[count]);
  };
  // The body is built beforehand because its length has to stand in front of it.
  auto chunk = [&](const std::vector<uint8_t>& body) {
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    u32(static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
  };
  out.insert(out.end(), {'M', 'T', 'h', 'd'});
  u32(6);
  u16(1);
  u16(static_cast<uint16_t>(song.tracks.size() + 1));
  u16(static_cast<uint16_t>(song.ticksPerBeat));

  std::vector<uint8_t> tempo;
  variable(tempo, 0);
  // At most 127 bytes, so the length fits in one variable-length byte.
  std::string name = song.title.substr(0, 127);
  tempo.insert(tempo.end(), {0xFF, 0x03, static_cast<uint8_t>(name.size())});
  tempo.insert(tempo.end(), name.begin(), name.end());
  // Microseconds per quarter note, 500000 at 120 bpm. bpm must not be zero, and below 4 the value
  // no longer fits the three bytes written.
  uint32_t microseconds = 60000000u / static_cast<uint32_t>(song.bpm);
  variable(tempo, 0);
  tempo.insert(tempo.end(), {0xFF, 0x51, 0x03, static_cast<uint8_t>(microseconds >> 16),
                             static_cast<uint8_t>(microseconds >> 8), static_cast<uint8_t>(microseconds)});
  variable(tempo, 0);
  // 4/4 time: the denominator is stored as a power of two, so 2 means 4.
  tempo.insert(tempo.end(), {0xFF, 0x58, 0x04, 4, 2, 24, 8});
  variable(tempo, song.endTick);
  tempo.insert(tempo.end(), {0xFF, 0x2F, 0x00});
  chunk(tempo);

  for (const auto& track : song.tracks) {
    std::vector<uint8_t> body;
    uint32_t last = 0;
    for (const MidiEvent& e : track) {
      // Steps are relative to the previous event. The track has to be sorted, as a step backwards
      // would wrap to a huge unsigned value.
      variable(body, e.tick - last);
      last = e.tick;
      body.push_back(e.status);
      body.push_back(e.data1);
      // A program change carries a single data byte.
      if ((e.status & 0xF0) != 0xC0) body.push_back(e.data2);
    }
    variable(body, 0);
    body.insert(body.end(), {0xFF, 0x2F, 0x00});
    chunk(body);
  }
  return out;
}

}  // namespace dp::content
