#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace dp {

class DrumItem;

// The pads of one group under their position names ("a0" … "c4").
using DrumMap = std::map<std::string, DrumItem*, std::less<>>;
using DrumList = std::vector<DrumItem*>;
// A uniform draw from 0 … count − 1.
using RandomRange = std::function<int(int count)>;

// Grid geometry of a pad group for the touch ripple: neighbours, straight runs
// and walks round the edge. Rows are "a" … "e" from the top, columns "0" …
// "10" from the left; a neighbour exists when its key is in the map. Every
// operation gives nullptr or an empty list when id is not in the map.
// Main thread only (the pads are the board's).
class UtilDrums {
 public:
  static DrumItem* getLeft(const DrumMap& m, std::string_view id);
  static DrumItem* getRight(const DrumMap& m, std::string_view id);
  static DrumItem* getTop(const DrumMap& m, std::string_view id);
  static DrumItem* getBottom(const DrumMap& m, std::string_view id);
  static DrumItem* getLeftTop(const DrumMap& m, std::string_view id);
  static DrumItem* getLeftBottom(const DrumMap& m, std::string_view id);
  static DrumItem* getRightTop(const DrumMap& m, std::string_view id);
  static DrumItem* getRightBottom(const DrumMap& m, std::string_view id);

  // The run in one direction, the start pad left out.
  static DrumList getDrumArrayLeft(const DrumMap& m, std::string_view id);
  static DrumList getDrumArrayRight(const DrumMap& m, std::string_view id);
  static DrumList getDrumArrayTop(const DrumMap& m, std::string_view id);
  static DrumList getDrumArrayBottom(const DrumMap& m, std::string_view id);

  // The neighbours that exist, rotated to start at a random one and walked
  // forwards (left) or backwards.
  static DrumList getDrumArrayBlow(const DrumMap& m, std::string_view id, bool left, const RandomRange& random);
  static DrumList getDrumArrayPlus(const DrumMap& m, std::string_view id, bool left, const RandomRange& random);
  static DrumList getDrumArrayX(const DrumMap& m, std::string_view id, bool left, const RandomRange& random);

  // The pad lies on the edge: one of its four orthogonal neighbours is missing.
  static bool isOnRoundedEnd(const DrumMap& m, std::string_view id);
  // A walk round the edge; from an inner pad, first straight out to the edge.
  static DrumList getDrumArrayRound(const DrumMap& m, std::string_view id, const RandomRange& random);
  static DrumList getDrumArrayRoundLeft(const DrumMap& m, std::string_view id);
  static DrumList getDrumArrayRoundRight(const DrumMap& m, std::string_view id);

  // A uniform source on a Mersenne twister with that seed.
  static RandomRange SeededRandom(std::uint32_t seed);
};

}  // namespace dp
