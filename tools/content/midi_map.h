#pragma once

#include <string>

#include "content/kits.h"
#include "services/result.h"

namespace dp::content {

// The desktop program's MIDI map for kit: the General MIDI percussion notes
// onto the group 1 pads that carry their sounds' labels, and the other
// percussion notes in order onto group 2, a0 … c4. Fails when group 1 lacks
// a label the map needs.
Result<std::string> MidiMapText(const KitDefinition& kit);

}  // namespace dp::content
