/*
 * Joins row and column into the slot's name: "b" and "2" give "b2".
 */
#include "board/id_pads.h"

#include <utility>

#include "services/engine/node.h"

namespace dp {

void idPads::Set(std::string row, std::string column) {
  idX = std::move(row);
  idY = std::move(column);
  idXY = idX + idY;
  GetNode().SetName(idXY);
}

}  // namespace dp
