#pragma once

#include <string>

#include "services/engine/cloneable_component.h"

namespace dp {

// The marker on each of the fifteen slots of the board's layout template: the
// row letter ("a" … "c") and the column digit ("0" … "4") of the pad that the
// slot places. Main thread only.
class idPads : public CloneableComponent<idPads> {
 public:
  std::string idX;
  std::string idY;
  std::string idXY;

  // Sets the row and the column, computes idXY and gives the slot that name,
  // so the layout can be searched by position.
  void Set(std::string row, std::string column);
};

}  // namespace dp
