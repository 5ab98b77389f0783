#pragma once

#include <string>
#include <vector>

#include "services/result.h"

namespace dp::players_xml {

// The authoring tools' XML sample: a list of players kept in a file
//   <players><player id="p1" name="Ana" score="120"/>...</players>
// read, edited and written with pugixml.
struct Player {
  std::string id;
  std::string name;
  int score = 0;
  friend bool operator==(const Player&, const Player&) = default;
};

// A file that does not parse, has another root, a player without an id, a
// repeated id or a score that is not a whole number is refused with a message
// naming the file and the place.
Result<std::vector<Player>> Read(const std::string& path);
// Replaces the file whole (a temporary file renamed over it).
Status Write(const std::string& path, const std::vector<Player>& players);

// Edits: add a new id, set a score, remove an id; an unknown or repeated id is
// an error and the list is left as it was.
Status Add(std::vector<Player>& players, Player player);
Status SetScore(std::vector<Player>& players, const std::string& id, int score);
Status Remove(std::vector<Player>& players, const std::string& id);

}  // namespace dp::players_xml
