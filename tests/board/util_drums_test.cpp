/*
 * Checks the pad-order queries of UtilDrums on a bare map of rows a to c and columns 0 to 4, with
 * no board running. Each test builds its own Grid, passes its map and a starting pad to a query,
 * and compares the ids it gets back, order included. Where a query draws at random, a scripted
 * draw fixes the outcome.
 */
#include "board/util_drums.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "board/drum_item.h"
#include "board/pad.h"
#include "board_fixture.h"

namespace dp {
namespace {

// A full 3 × 5 group of bare pads, keyed as the board keys them.
class Grid {
 public:
  // The map keeps raw pointers into pads_, so a pad must not move once it is added. A deque's
  // emplace_back leaves existing elements in place; a vector could move them when it grows.
  Grid() {
    for (Pad pad : kAllPads) {
      DrumItem& item = pads_.emplace_back();
      item.idDrum = std::string(PadName(pad));
      map[item.idDrum] = &item;
    }
  }
  DrumMap map;

 private:
  std::deque<DrumItem> pads_;
};

std::vector<std::string> Ids(const DrumList& list) {
  std::vector<std::string> ids;
  for (const DrumItem* pad : list) ids.push_back(pad->idDrum);
  return ids;
}

using IdList = std::vector<std::string>;

TEST(UtilDrums, EdgeWalksGoRoundTheBoard) {
  Grid grid;
  struct Case {
    const char* from;
    bool left;
    IdList walk;
  };
  // Each walk that is not empty ends on a corner, so its length depends on the start. Left from c1
  // stops at c0 after 11 pads, left from c0 goes the whole way round and ends on c0 itself, and
  // right from c1 ends on c4 without reaching c2 or c3.
  const Case cases[] = {
      {"c1", true, {"c2", "c3", "c4", "b4", "a4", "a3", "a2", "a1", "a0", "b0", "c0"}},
      {"c0", true, {"c1", "c2", "c3", "c4", "b4", "a4", "a3", "a2", "a1", "a0", "b0", "c0"}},
      {"c1", false, {"c0", "b0", "a0", "a1", "a2", "a3", "a4", "b4", "c4"}},
      {"b4", true, {"a4", "a3", "a2", "a1", "a0", "b0", "c0", "c1", "c2", "c3", "c4"}},
      {"a2", false, {"a3", "a4", "b4", "c4", "c3", "c2", "c1", "c0", "b0", "a0"}},
      {"b2", true, {}},  // an inner pad has no edge walk of its own
      {"z9", false, {}},
  };
  for (const Case& c : cases) {
    const DrumList walk = c.left ? UtilDrums::getDrumArrayRoundLeft(grid.map, c.from)
                                 : UtilDrums::getDrumArrayRoundRight(grid.map, c.from);
    EXPECT_EQ(Ids(walk), c.walk) << c.from << (c.left ? " left" : " right");
  }
}

TEST(UtilDrums, NeighbourRingsKeepTheirBaseOrderRotated) {
  Grid grid;
  struct Case {
    const char* kind;
    const char* from;
    bool left;
    int start;
    IdList ring;
  };
  // The start index counts only pads that exist. Blow from a0 to the left has the base order b0,
  // b1, a1, so start 1 gives b1, a1, b0; to the right the base is a1, b1, b0, and start 1 gives
  // b1, b0, a1.
  const Case cases[] = {
      {"plus", "a0", true, 0, {"b0", "a1"}},
      {"x", "a0", true, 0, {"b1"}},
      {"blow", "a0", true, 0, {"b0", "b1", "a1"}},
      {"blow", "a0", true, 1, {"b1", "a1", "b0"}},
      {"blow", "a0", false, 1, {"b1", "b0", "a1"}},
      {"plus", "b2", false, 0, {"b1", "a2", "b3", "c2"}},
      {"blow", "b2", true, 2, {"c2", "c3", "b3", "a3", "a2", "a1", "b1", "c1"}},
      {"x", "c4", true, 0, {"b3"}},
      {"plus", "z9", true, 0, {}},
  };
  for (const Case& c : cases) {
    const RandomRange random = ScriptedRandom({c.start});
    const std::string kind = c.kind;
    const DrumList ring = kind == "plus" ? UtilDrums::getDrumArrayPlus(grid.map, c.from, c.left, random)
                          : kind == "x"  ? UtilDrums::getDrumArrayX(grid.map, c.from, c.left, random)
                                         : UtilDrums::getDrumArrayBlow(grid.map, c.from, c.left, random);
    EXPECT_EQ(Ids(ring), c.ring) << kind << " from " << c.from;
  }
}

TEST(UtilDrums, RunsAndEdgesFollowTheKeysInTheMap) {
  Grid grid;
  EXPECT_EQ(Ids(UtilDrums::getDrumArrayLeft(grid.map, "b3")), (IdList{"b2", "b1", "b0"}));
  EXPECT_EQ(Ids(UtilDrums::getDrumArrayBottom(grid.map, "a4")), (IdList{"b4", "c4"}));
  EXPECT_TRUE(UtilDrums::getDrumArrayTop(grid.map, "a1").empty());
  EXPECT_FALSE(UtilDrums::isOnRoundedEnd(grid.map, "b2"));
  EXPECT_TRUE(UtilDrums::isOnRoundedEnd(grid.map, "a2"));
  EXPECT_EQ(UtilDrums::getLeft(grid.map, "z9"), nullptr);

  // A gap in the map ends a run and breaks a neighbourhood.
  grid.map.erase("b1");
  // b0 is still in the map, but the run does not jump the gap to reach it.
  EXPECT_EQ(Ids(UtilDrums::getDrumArrayLeft(grid.map, "b3")), (IdList{"b2"}));
  // b2 was an inner pad above; one lost neighbour is enough to count it as on the edge.
  EXPECT_TRUE(UtilDrums::isOnRoundedEnd(grid.map, "b2"));
}

// Draws are used up in order: an inner pad takes one for the way out and one for the direction, an
// edge pad only the direction.
TEST(UtilDrums, RoundFromAnInnerPadGoesOutToTheEdgeFirst) {
  Grid grid;
  // Down to c2, then the right-hand walk from there.
  EXPECT_EQ(Ids(UtilDrums::getDrumArrayRound(grid.map, "b2", ScriptedRandom({0, 1}))),
            (IdList{"c2", "c1", "c0", "b0", "a0", "a1", "a2", "a3", "a4", "b4", "c4"}));
  // From an edge pad only the walk: r = 0 is the left-hand one.
  EXPECT_EQ(Ids(UtilDrums::getDrumArrayRound(grid.map, "c1", ScriptedRandom({0}))),
            (IdList{"c2", "c3", "c4", "b4", "a4", "a3", "a2", "a1", "a0", "b0", "c0"}));
}

}  // namespace
}  // namespace dp
