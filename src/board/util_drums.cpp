/*
 * Computes which pads lie next to, in line with or around a given pad. An id is parsed into row
 * and column, stepped, and turned back into a key that is looked up in the map, so the map alone
 * decides the grid's shape. Straight runs repeat that step, edge walks join four runs, and the
 * ring lists collect single neighbours and rotate them. Random choices come from the function
 * passed in, so a seeded one makes the results repeatable. Both the map keys and each pad's idDrum
 * must follow the row-and-column naming.
 */
#include "board/util_drums.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <random>

#include "board/drum_item.h"

namespace dp {

namespace {

// The position in each table is the row or column number, so the order here defines the
// directions: a smaller row is higher, a smaller column further left.
constexpr std::array<std::string_view, 5> kRows = {"a", "b", "c", "d", "e"};
constexpr std::array<std::string_view, 11> kColumns = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};

struct Cell {
  int row = 0;
  int column = 0;
};

// The first character is the row and all the rest the column, which lets "a10" parse as row 0,
// column 10. "b3" gives row 1, column 3; "a" alone has an empty column and gives nothing.
std::optional<Cell> CellOf(std::string_view id) {
  if (id.empty()) return std::nullopt;
  const auto row = std::find(kRows.begin(), kRows.end(), id.substr(0, 1));
  const auto column = std::find(kColumns.begin(), kColumns.end(), id.substr(1));
  if (row == kRows.end() || column == kColumns.end()) return std::nullopt;
  return Cell{static_cast<int>(row - kRows.begin()), static_cast<int>(column - kColumns.begin())};
}

// A key stored with a null pointer looks the same to callers as a missing key.
DrumItem* Find(const DrumMap& m, std::string_view key) {
  const auto found = m.find(key);
  return found == m.end() ? nullptr : found->second;
}

DrumItem* Neighbour(const DrumMap& m, std::string_view id, int rowStep, int columnStep) {
  // The start pad itself must be in the map, even if the stepped position would exist.
  if (!m.contains(id)) return nullptr;
  const auto cell = CellOf(id);
  if (!cell) return nullptr;
  const int row = cell->row + rowStep;
  const int column = cell->column + columnStep;
  if (row < 0 || row >= static_cast<int>(kRows.size())) return nullptr;
  if (column < 0 || column >= static_cast<int>(kColumns.size())) return nullptr;
  // From "b3" with steps -1 and 1, row 0 and column 4 give the key "a4".
  std::string key(kRows[row]);
  key += kColumns[column];
  return Find(m, key);
}

DrumList Run(const DrumMap& m, std::string_view id, int rowStep, int columnStep) {
  DrumList run;
  // A map holds each position once, so a run ends at the latest after every
  // pad; the bound only guards a map whose pads carry keys other than theirs.
  for (DrumItem* next = Neighbour(m, id, rowStep, columnStep); next && run.size() <= m.size();
       next = Neighbour(m, next->idDrum, rowStep, columnStep)) {
    // The next step starts from the pad's own idDrum, not from the key it was found under. The
    // start pad is not part of the run.
    run.push_back(next);
  }
  return run;
}

// With four pads and start 1, left gives the indices 1, 2, 3, 0 and the other way gives 1, 0, 3,
// 2.
DrumList Rotated(DrumList base, bool left, const RandomRange& random) {
  const int n = static_cast<int>(base.size());
  if (n == 0) return {};
  // Not called for an empty list, so the source is asked for a draw from at least one pad.
  const int start = random(n);
  DrumList result;
  result.reserve(base.size());
  for (int i = 0; i < n; ++i) {
    const int step = left ? i : -i;
    // The remainder of a negative number is negative in C++, so n is added before the second
    // remainder: 1 - 3 = -2 becomes index 2 when n is 4.
    result.push_back(base[((start + step) % n + n) % n]);
  }
  return result;
}

// Drops missing neighbours but keeps the order of the rest, which Rotated relies on to go round in
// one direction.
DrumList Existing(std::initializer_list<DrumItem*> pads) {
  DrumList list;
  for (DrumItem* pad : pads) {
    if (pad) list.push_back(pad);
  }
  return list;
}

enum class Direction { Left, Right, Top, Bottom };

DrumList RunOf(const DrumMap& m, std::string_view id, Direction direction) {
  switch (direction) {
    case Direction::Left:
      return UtilDrums::getDrumArrayLeft(m, id);
    case Direction::Right:
      return UtilDrums::getDrumArrayRight(m, id);
    case Direction::Top:
      return UtilDrums::getDrumArrayTop(m, id);
    case Direction::Bottom:
      return UtilDrums::getDrumArrayBottom(m, id);
  }
  return {};
}

// Four runs, each from the last pad of the one before. A run that comes out
// empty leaves the walk where it is, so the next run starts from there.
DrumList Walk(const DrumMap& m, std::string_view id, std::array<Direction, 4> directions) {
  // On a full grid of rows a to c and columns 0 to 4, Right, Top, Left, Bottom from c0 gives c1 to
  // c4, b4, a4, a3 to a0, b0 and c0: twelve pads, the start coming last.
  DrumList walk;
  std::string from(id);
  for (Direction direction : directions) {
    DrumList run = RunOf(m, from, direction);
    if (!run.empty()) from = run.back()->idDrum;
    walk.insert(walk.end(), run.begin(), run.end());
  }
  return walk;
}

}  // namespace

DrumItem* UtilDrums::getLeft(const DrumMap& m, std::string_view id) { return Neighbour(m, id, 0, -1); }
DrumItem* UtilDrums::getRight(const DrumMap& m, std::string_view id) { return Neighbour(m, id, 0, 1); }
DrumItem* UtilDrums::getTop(const DrumMap& m, std::string_view id) { return Neighbour(m, id, -1, 0); }
DrumItem* UtilDrums::getBottom(const DrumMap& m, std::string_view id) { return Neighbour(m, id, 1, 0); }
DrumItem* UtilDrums::getLeftTop(const DrumMap& m, std::string_view id) { return Neighbour(m, id, -1, -1); }
DrumItem* UtilDrums::getLeftBottom(const DrumMap& m, std::string_view id) { return Neighbour(m, id, 1, -1); }
DrumItem* UtilDrums::getRightTop(const DrumMap& m, std::string_view id) { return Neighbour(m, id, -1, 1); }
DrumItem* UtilDrums::getRightBottom(const DrumMap& m, std::string_view id) { return Neighbour(m, id, 1, 1); }

DrumList UtilDrums::getDrumArrayLeft(const DrumMap& m, std::string_view id) { return Run(m, id, 0, -1); }
DrumList UtilDrums::getDrumArrayRight(const DrumMap& m, std::string_view id) { return Run(m, id, 0, 1); }
DrumList UtilDrums::getDrumArrayTop(const DrumMap& m, std::string_view id) { return Run(m, id, -1, 0); }
DrumList UtilDrums::getDrumArrayBottom(const DrumMap& m, std::string_view id) { return Run(m, id, 1, 0); }

DrumList UtilDrums::getDrumArrayBlow(const DrumMap& m, std::string_view id, bool left, const RandomRange& random) {
  // Listed anticlockwise on screen from the left neighbour; the plus and X lists keep the same
  // sense, so left means the same turn in all three.
  return Rotated(Existing({getLeft(m, id), getLeftBottom(m, id), getBottom(m, id), getRightBottom(m, id),
                           getRight(m, id), getRightTop(m, id), getTop(m, id), getLeftTop(m, id)}),
                 left, random);
}

DrumList UtilDrums::getDrumArrayPlus(const DrumMap& m, std::string_view id, bool left, const RandomRange& random) {
  return Rotated(Existing({getLeft(m, id), getBottom(m, id), getRight(m, id), getTop(m, id)}), left, random);
}

DrumList UtilDrums::getDrumArrayX(const DrumMap& m, std::string_view id, bool left, const RandomRange& random) {
  return Rotated(Existing({getLeftBottom(m, id), getRightBottom(m, id), getRightTop(m, id), getLeftTop(m, id)}), left,
                 random);
}

bool UtilDrums::isOnRoundedEnd(const DrumMap& m, std::string_view id) {
  // Without this test an unknown id would count as an edge pad, since all its neighbours come back
  // null.
  if (!m.contains(id)) return false;
  return !getLeft(m, id) || !getRight(m, id) || !getTop(m, id) || !getBottom(m, id);
}

DrumList UtilDrums::getDrumArrayRoundLeft(const DrumMap& m, std::string_view id) {
  using enum Direction;
  // Anticlockwise walk. Each test asks for a missing side and for a pad in the first direction,
  // which settles corners: c4 has no bottom but no right either, so it falls to the second test
  // and starts upwards. A start in mid-edge does not close the ring: on the grid a to c by 0 to 4,
  // c2 ends at c0, without c1 and c2. An inner pad matches no test and gives an empty list.
  if (!getBottom(m, id) && getRight(m, id)) return Walk(m, id, {Right, Top, Left, Bottom});
  if (!getRight(m, id) && getTop(m, id)) return Walk(m, id, {Top, Left, Bottom, Right});
  if (!getTop(m, id) && getLeft(m, id)) return Walk(m, id, {Left, Bottom, Right, Top});
  if (!getLeft(m, id) && getBottom(m, id)) return Walk(m, id, {Bottom, Right, Top, Left});
  return {};
}

DrumList UtilDrums::getDrumArrayRoundRight(const DrumMap& m, std::string_view id) {
  using enum Direction;
  // Clockwise counterpart, with the same pairing of a missing side and an open first direction.
  // From c2 on that grid it goes left to c0, up to a0, right to a4 and down to c4.
  if (!getBottom(m, id) && getLeft(m, id)) return Walk(m, id, {Left, Top, Right, Bottom});
  if (!getRight(m, id) && getBottom(m, id)) return Walk(m, id, {Bottom, Left, Top, Right});
  if (!getTop(m, id) && getRight(m, id)) return Walk(m, id, {Right, Bottom, Left, Top});
  if (!getLeft(m, id) && getTop(m, id)) return Walk(m, id, {Top, Right, Bottom, Left});
  return {};
}

DrumList UtilDrums::getDrumArrayRound(const DrumMap& m, std::string_view id, const RandomRange& random) {
  if (!m.contains(id)) return {};
  if (isOnRoundedEnd(m, id)) {
    // An edge pad needs no way out, so only the turning sense is drawn.
    return random(2) == 1 ? getDrumArrayRoundRight(m, id) : getDrumArrayRoundLeft(m, id);
  }
  static constexpr std::array<Direction, 4> kOut = {Direction::Bottom, Direction::Top, Direction::Left,
                                                    Direction::Right};
  // The way out is drawn before the turning sense; swapping the two draws would change the walks a
  // given seed produces.
  DrumList result = RunOf(m, id, kOut[random(4)]);
  // The last pad of the run is where the edge walk starts. From b2 going right the run is b3, b4,
  // and the walk continues from b4, which is not added a second time here.
  const std::string edge = result.empty() ? std::string(id) : result.back()->idDrum;
  DrumList round = random(2) == 1 ? getDrumArrayRoundRight(m, edge) : getDrumArrayRoundLeft(m, edge);
  result.insert(result.end(), round.begin(), round.end());
  return result;
}

RandomRange UtilDrums::SeededRandom(std::uint32_t seed) {
  // Shared ownership lets copies of the returned function advance the same engine instead of each
  // repeating the same sequence.
  auto engine = std::make_shared<std::mt19937>(seed);
  return [engine](int count) {
    // Covers zero and negative counts, for which the distribution's range would be invalid. A
    // count of 1 also returns here, without using up a number from the engine.
    if (count <= 1) return 0;
    return std::uniform_int_distribution<int>(0, count - 1)(*engine);
  };
}

}  // namespace dp
