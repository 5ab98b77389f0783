#pragma once

// A reader of Standard MIDI Files for tests, written apart from the program's
// writer so that a check does not repeat the writer's own mistakes: every
// track, running status, meta and sysex events, and the tempo map of a PPQ
// division, times in seconds.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dp::test {

struct SmfNote {
  double seconds = 0;
  int channel = 0;  // 1..16, as players count
  int note = 0;
  int velocity = 0;
  int track = 0;
};

struct SmfFile {
  int format = -1;
  int tracks = 0;
  int division = 0;
  std::vector<std::uint32_t> tempos;  // microseconds a quarter, in file order
  std::vector<SmfNote> noteOns;       // velocity > 0, in time order per track
  std::string error;                  // empty when the file read whole
};

inline SmfFile ReadSmf(const std::vector<std::uint8_t>& bytes) {
  SmfFile file;
  std::size_t at = 0;
  auto need = [&](std::size_t n) { return at + n <= bytes.size(); };
  auto big = [&](int n) {
    std::uint32_t value = 0;
    for (int i = 0; i < n; ++i) value = (value << 8) | bytes[at++];
    return value;
  };
  auto tag = [&](const char* name) {
    if (!need(4) || std::string(bytes.begin() + at, bytes.begin() + at + 4) != name) return false;
    at += 4;
    return true;
  };
  if (!tag("MThd") || !need(10) || big(4) != 6) return file.error = "no header", file;
  file.format = static_cast<int>(big(2));
  file.tracks = static_cast<int>(big(2));
  file.division = static_cast<int>(big(2));
  if (file.division <= 0 || file.division >= 0x8000) return file.error = "not a PPQ division", file;
  // Tempo changes as (tick, tempo) over every track, for type 1.
  struct Change {
    std::uint64_t tick;
    std::uint32_t tempo;
  };
  std::vector<Change> changes;
  struct RawNote {
    std::uint64_t tick;
    SmfNote note;
  };
  std::vector<RawNote> raw;
  for (int track = 0; track < file.tracks; ++track) {
    if (!tag("MTrk") || !need(4)) return file.error = "no track " + std::to_string(track), file;
    const std::size_t end = at + big(4);
    if (end > bytes.size()) return file.error = "track past the end", file;
    std::uint64_t tick = 0;
    int status = 0;
    auto varLength = [&]() -> std::optional<std::uint64_t> {
      std::uint64_t value = 0;
      for (int i = 0; i < 4 && at < end; ++i) {
        const std::uint8_t byte = bytes[at++];
        value = (value << 7) | (byte & 0x7F);
        if (!(byte & 0x80)) return value;
      }
      return std::nullopt;
    };
    bool ended = false;
    while (at < end && !ended) {
      auto delta = varLength();
      if (!delta || at >= end) return file.error = "bad delta", file;
      tick += *delta;
      int byte = bytes[at];
      if (byte & 0x80) {
        status = byte;
        ++at;
      } else if (status == 0) {
        return file.error = "running status without a status", file;
      }
      if (status == 0xFF) {
        if (at >= end) return file.error = "cut meta", file;
        const int type = bytes[at++];
        auto length = varLength();
        if (!length || at + *length > end) return file.error = "cut meta", file;
        if (type == 0x51 && *length == 3) {
          changes.push_back({tick, big(3)});
          file.tempos.push_back(changes.back().tempo);
        } else {
          at += *length;
        }
        if (type == 0x2F) ended = true;
        status = 0;
      } else if (status == 0xF0 || status == 0xF7) {
        auto length = varLength();
        if (!length || at + *length > end) return file.error = "cut sysex", file;
        at += *length;
        status = 0;
      } else {
        const int kind = status & 0xF0;
        const int size = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
        if (at + size > end) return file.error = "cut event", file;
        const int a = bytes[at];
        const int b = size == 2 ? bytes[at + 1] : 0;
        at += size;
        if (kind == 0x90 && b > 0) raw.push_back({tick, {0, (status & 0x0F) + 1, a, b, track}});
      }
    }
    if (!ended) return file.error = "track " + std::to_string(track) + " has no end", file;
    at = end;
  }
  std::stable_sort(changes.begin(), changes.end(), [](const Change& x, const Change& y) { return x.tick < y.tick; });
  for (RawNote& entry : raw) {
    // Seconds to the tick through every tempo before it (120 BPM until the first).
    double seconds = 0;
    std::uint64_t from = 0;
    std::uint32_t tempo = 500000;
    for (const Change& change : changes) {
      if (change.tick > entry.tick) break;
      seconds += static_cast<double>(change.tick - from) * tempo / 1e6 / file.division;
      from = change.tick;
      tempo = change.tempo;
    }
    seconds += static_cast<double>(entry.tick - from) * tempo / 1e6 / file.division;
    entry.note.seconds = seconds;
    file.noteOns.push_back(entry.note);
  }
  return file;
}

}  // namespace dp::test
