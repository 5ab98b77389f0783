#pragma once

#include <cstddef>
#include <cstdint>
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
  // A recording is one object holding one array of flat objects. An event
  // takes about 70 bytes, so the size cap holds hours of busy drumming while
  // a hostile file of empty events still cannot make millions of them.
  static constexpr JsonLimits kLimits{.maxBytes = 8u << 20, .maxDepth = 4};

  // "Record " + the local date and time when recording stopped, "yyyy-MM-dd_HH-mm".
  std::string name;
  // "UserRecord_" + n.
  std::string id;
  // Seconds from the start to the stop of recording.
  float timeLength = 0;
  std::string kitId;
  std::string kitName;
  // In ascending time; events of equal time in the order they happened.
  std::vector<Record> itemRecord;

  // The file's text: compact, keys in field order, times as the shortest
  // decimal that reads back as the same single-precision number.
  std::string ToJson() const;
  // Accepts the keys in any order; a missing or mistyped field is absent
  // (empty text, 0, false). Text past the caps, text that is not a JSON
  // object, or an event that is not an object is refused, saying why.
  static Result<Records> Parse(std::string_view text);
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
