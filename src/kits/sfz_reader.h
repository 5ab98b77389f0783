#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "kits/foreign_kit.h"
#include "services/result.h"

namespace dp {

// A sample-mapped instrument (".sfz" and its samples) read as a ForeignKit,
// one pad for each key that has a region, keys ascending; the kit is named
// after the file.
//
// What a region gives its pad:
//   sample                 a layer's sound; a path that climbs out of root,
//                          is absolute or is missing is left out with a note
//   key, lokey/hikey       the pad: a region spanning keys sits on its lowest
//   lovel/hivel            the layer's strength range, velocity / 127, so
//                          every velocity strikes the layer it would strike
//   volume (dB)            the layer's gain
//   pan, tune, transpose   the pad's pan and pitch (its first region's)
//   offset, end (frames)   the layer's start and end in ms
//   seq_position           regions of one range alternate in this order
//   group, off_by          groups that cut each other share a choke number,
//                          1 … 8 in the order of the keys
// Every other opcode, header and preprocessor line is left out with one log
// line that names them all. Blocking file reads: any thread.
class SfzReader {
 public:
  static constexpr std::size_t kMaxTextBytes = 4 << 20;
  static constexpr std::size_t kMaxRegions = 8192;

  // root: where samples may lie; empty: the instrument's own folder (an
  // unpacked archive passes its root, whose other folders samples may use).
  static Result<ForeignKit> Read(const std::string& sfzPath, const std::string& root = {});
  // The instrument of an unpacked archive: the ".sfz" at its root, or in one
  // of its folders; with several, the first by name.
  static Result<std::string> FindInstrument(const std::string& folder);
  // What Read does once the text is in hand; folder is where sample paths start.
  static Result<ForeignKit> FromText(std::string_view text, const std::string& name, const std::string& folder,
                                     const std::string& root);
  // "36", "c4", "C#4", "db-1" → 0 … 127 (c4 = 60); -1 when it is none.
  static int ParseKey(std::string_view text);
};

}  // namespace dp
