#pragma once

#include <string>
#include <vector>

namespace dp {

// The two content-server mirrors. Each is a root with "midis/kits/pads/",
// "midis/sound_pack/" and "midis/" under it. The defaults are settings; the
// program may override them (--mirror), and one root given stands for both.
// Main thread only.
class ContentMirrors {
 public:
  static constexpr int kMirrorCount = 2;

  // The configured roots, used while nothing overrides them.
  static void SetDefaultRoots(std::vector<std::string> roots);
  // The program's override; an empty list goes back to the defaults.
  static void SetRoots(std::vector<std::string> roots);
  static bool IsOverridden();
  // Always kMirrorCount roots, each ending with "/".
  static std::vector<std::string> Roots();
  // Each root + "midis/kits/pads/": where the kit list, archives and icons lie.
  static std::vector<std::string> KitBases();
  // Built-in defaults, no override.
  static void Reset();
};

}  // namespace dp
