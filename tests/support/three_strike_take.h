#pragma once

#include "board/records.h"

namespace dp::test {

// A take of three strikes at frame times and strengths, with a group switch,
// stops and a loop: what a file of a take must leave out, keep or move.
inline Records TakeOfThreeStrikes() {
  Records take;
  take.name = "Record 2027-01-01_21-30-05";
  take.id = "UserRecord_4";
  take.timeLength = 2.5f;
  take.itemRecord = {{0, "PADS_1", false, true},
                     {0.02f, "pads_1_c1", false, true},
                     {0.52f, "pads_1_a0", false, true, 0.252f},
                     {0.6f, "pads_1_c1", false, false},
                     {1.3399999f, "pads_2_b4", true, true, 0.004f},
                     {2.5f, "pads_1_a0", false, false}};
  return take;
}

}  // namespace dp::test
