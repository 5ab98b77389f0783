/*
 * Turns strikes given in seconds into the bytes of a MIDI file. Each strike becomes an on and an
 * off event at absolute ticks; the events are sorted, written to a track as the gaps between them,
 * and the finished track is put behind a file header. The tempo is rounded first and the ticks are
 * derived from the rounded value, so both agree in the file.
 */
#include "services/midi/standard_midi_file.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace dp {
namespace {

// A drum note needs no length; its off comes a 32nd note later.
constexpr std::int64_t kNoteTicks = StandardMidiFile::kTicksPerQuarter / 8;

// Highest byte first, as the format wants: 500000 in three bytes gives 07 A1 20.
void PutBig(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void PutVarLength(std::vector<std::uint8_t>& out, std::uint64_t value) {
  // Four bytes of seven bits: a track cannot say more.
  value = std::min<std::uint64_t>(value, 0x0FFFFFFF);
  std::uint8_t bytes[4];
  int count = 0;
  // The groups of seven bits come out lowest first and are written in reverse, each but the last
  // with its top bit set: 200 becomes 81 48. The do loop makes zero one byte.
  do {
    bytes[count++] = static_cast<std::uint8_t>(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  while (count > 0) {
    --count;
    out.push_back(static_cast<std::uint8_t>(bytes[count] | (count > 0 ? 0x80 : 0)));
  }
}

}  // namespace

std::uint32_t StandardMidiFile::TempoMicroseconds(double bpm) {
  // A tempo that is not a positive finite number counts as 120 BPM, which gives 500000.
  if (!std::isfinite(bpm) || bpm <= 0) bpm = 120;
  // Three bytes hold the tempo: from about 3.6 BPM up.
  return static_cast<std::uint32_t>(std::clamp(std::llround(60'000'000.0 / bpm), 1LL, 0xFFFFFFLL));
}

std::vector<std::uint8_t> StandardMidiFile::WriteDrums(std::span<const MidiStrike> strikes, double bpm) {
  const std::uint32_t tempo = TempoMicroseconds(bpm);
  // At 120 BPM this is 1920 ticks a second, so a strike at 0.5 s lands on tick 960.
  const double ticksPerSecond = 1e6 * kTicksPerQuarter / tempo;
  // tick, off before on at one tick, note, velocity.
  struct Event {
    std::int64_t tick;
    int isOn;
    int note;
    int velocity;
  };
  std::vector<Event> events;
  events.reserve(strikes.size() * 2);
  for (const MidiStrike& strike : strikes) {
    const double seconds = std::isfinite(strike.seconds) ? std::max(0.0, strike.seconds) : 0.0;
    const auto tick = static_cast<std::int64_t>(std::llround(seconds * ticksPerSecond));
    const int note = std::clamp(strike.note, 0, 127);
    events.push_back({tick, 1, note, std::clamp(strike.velocity, 1, 127)});
    events.push_back({tick + kNoteTicks, 0, note, 0});
  }
  // With an off before an on at the same tick, a note struck again just as its last strike ends is
  // not cut at once. Sorting also keeps the gaps below from going negative.
  std::stable_sort(events.begin(), events.end(),
                   [](const Event& a, const Event& b) { return std::tie(a.tick, a.isOn) < std::tie(b.tick, b.isOn); });

  std::vector<std::uint8_t> track;
  track.reserve(16 + events.size() * 5);
  // The tempo at the start.
  track.insert(track.end(), {0x00, 0xFF, 0x51, 0x03});
  PutBig(track, tempo, 3);
  std::int64_t at = 0;
  for (const Event& event : events) {
    PutVarLength(track, static_cast<std::uint64_t>(event.tick - at));
    at = event.tick;
    track.push_back(static_cast<std::uint8_t>((event.isOn ? 0x90 : 0x80) | kDrumChannel));
    track.push_back(static_cast<std::uint8_t>(event.note));
    track.push_back(static_cast<std::uint8_t>(event.isOn ? event.velocity : 0x40));
  }
  // The end-of-track event, which every track must close with.
  track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});

  std::vector<std::uint8_t> file{'M', 'T', 'h', 'd'};
  // The header's length: three fields of two bytes.
  PutBig(file, 6, 4);
  PutBig(file, 0, 2);  // type 0
  PutBig(file, 1, 2);  // one track
  PutBig(file, kTicksPerQuarter, 2);
  file.insert(file.end(), {'M', 'T', 'r', 'k'});
  // The length precedes the data, so the track is built in full first.
  PutBig(file, static_cast<std::uint32_t>(track.size()), 4);
  file.insert(file.end(), track.begin(), track.end());
  return file;
}

}  // namespace dp
