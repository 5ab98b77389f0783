#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "kits/foreign_kit.h"
#include "services/result.h"

namespace dp {

// Reads a drumkit folder ("drumkit.xml" and its samples) into a ForeignKit.
// Both forms of the document are read: the older, whose instruments hold
// their layers (or one "filename") directly, and the newer, whose
// instruments hold them in components (the first component with samples is
// played). Per instrument: "name" the label; "volume" × "gain" (× the
// component's gain) the volume; "pan_L"/"pan_R" or "pan" the pan; "pitchOffset"
// plus the loudest layer's "pitch" the pitch; "muteGroup" the choke, the
// kit's distinct groups numbered 1 … 8 in order of first use. Layers keep
// "min", "max" and "gain".
//
// What cannot be read is left out with a note naming it: a sample that is
// missing or named outside the kit folder, an instrument left without
// samples, a mute group past the eighth, instruments past kMaxInstruments
// and layers past kMaxLayers. A document that is not well-formed XML, or is
// no drumkit, is refused with where and why.
//
// Stateless: any thread but the audio thread (it reads files).
class HydrogenDrumkitReader {
 public:
  static constexpr const char* kDocumentName = "drumkit.xml";
  static constexpr std::size_t kMaxInstruments = 1024;
  static constexpr std::size_t kMaxLayers = 128;
  static constexpr std::int32_t kMaxChokeGroups = 8;

  // path: a "drumkit.xml", a folder holding one, or a folder whose only
  // sub-folder with one holds it (an unpacked drumkit archive).
  static Result<ForeignKit> Read(const std::string& path);
  // The document's text; samples are looked for in folder.
  static Result<ForeignKit> FromXml(std::string_view text, const std::string& folder, const std::string& where);
};

}  // namespace dp
