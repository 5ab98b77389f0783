#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "content/dsp.h"

namespace dp::content {

// One sound pack of the sound picker's table, with the sounds it holds. The
// installed packs have no archive; the others are archives on the content server.
struct SoundPack {
  std::string id, name, folder, archive;
  std::vector<std::pair<std::string, std::function<Samples()>>> sounds;
};

// All 28 packs in the picker's order.
std::vector<SoundPack> SoundPacks();
// Letters for a pack's icon: the initials of its words, or its first two letters.
std::string IconLetters(const std::string& name);
double PackHue(size_t index);

}  // namespace dp::content
