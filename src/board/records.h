#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "board/record.h"
#include "services/json/json.h"
#include "services/result.h"

namespace dp {

// One recording as its file holds it: data folder + "/UserRecord/" + id +
// ".txt", the object below as compact JSON with its keys in field order.
// Plain data: any thread.
struct Records {
  // What one recording may cost. An event the recorder writes takes about 60
  // bytes, 75 with a strength (at most kMaxEventBytes), so a take of a million strikes is some
  // 60 MB. The recorder keeps at most kMaxEvents events, far more than a day
  // of drumming makes, and the reader refuses more as it parses, so a hostile
  // file of empty events cannot make more of them either: memory stays in
  // proportion to the file and under the ceiling, and whatever the recorder
  // wrote reads back.
  static constexpr std::size_t kMaxEvents = 4'000'000;
  static constexpr std::size_t kMaxEventBytes = 96;
  // A recording is one object holding one array of flat objects.
  static constexpr JsonLimits kLimits{.maxBytes = kMaxEvents * kMaxEventBytes, .maxDepth = 4};

  // "Record " + the local date and time when recording stopped,
  // "yyyy-MM-dd_HH-mm-ss" (older takes: "yyyy-MM-dd_HH-mm").
  std::string name;
  // "UserRecord_" + n.
  std::string id;
  // Seconds from the start to the stop of recording.
  float timeLength = 0;
  std::string kitId;
  std::string kitName;
  // In ascending time; events of equal time in the order they happened.
  std::vector<Record> itemRecord;
  // The tempo the take was played to, in beats a minute; takes that were
  // played without one have none, and are read as kDefaultBpm, as is a value
  // no player could play to. Written after the events only when present, so
  // a take without it keeps its text.
  std::optional<float> bpm;
  static constexpr float kDefaultBpm = 120;
  float BpmOrDefault() const { return bpm && *bpm >= 1 && *bpm <= 1000 ? *bpm : kDefaultBpm; }

  // The file's text: compact, keys in field order, times as the shortest
  // decimal that reads back as the same single-precision number.
  std::string ToJson() const;
  // Accepts the keys in any order; a missing or mistyped field is absent
  // (empty text, 0, false; a full strength), and a strength out of 0 … 1 is
  // the nearest that is in it. Text past the caps, text that is not a JSON
  // object, or an event that is not an object is refused, saying why.
  // The events are read straight into the recording, never through a
  // document tree, and refused as soon as there are more than maxEvents.
  static Result<Records> Parse(std::string_view text);
  static Result<Records> Parse(std::string_view text, const JsonLimits& limits, std::size_t maxEvents = kMaxEvents);
  // The five fields and the first event, without the rest, when the fields
  // come before the events (as the recorder writes them): what a list of
  // recordings shows, at the cost of the head of a take of any length. Text
  // in another order is parsed whole. isWhole tells which.
  static Result<Records> ParseHead(std::string_view text, bool& isWhole);
  // Parse over raw bytes, for files and fuzzing alike.
  static Result<Records> FromBytes(std::span<const std::uint8_t> bytes);
  // The recording in the file at path; the error names the path.
  static Result<Records> Read(const std::string& path);
  // Every recording in folder, in the order the folder lists its files. Files
  // that are empty or too short to hold a recording are passed over, files
  // that do not read or parse are skipped with a warning naming them, so one
  // damaged file never hides the others.
  static std::vector<Records> ReadFolder(const std::string& folder);

  friend bool operator==(const Records&, const Records&) = default;
};

}  // namespace dp
