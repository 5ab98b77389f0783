#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "services/engine/weak_handle.h"
#include "services/json/json.h"
#include "services/result.h"

namespace dp {

class Node;

// One row of the songs tab: a built-in song (its name is its id) or a song
// the user imported ("UserSong_" + n). Plain data: main thread (obj is a
// node of the screen).
struct SongItem {
  std::string id;
  // The row; rebuilt on every start, its stored form is never read.
  WeakHandle<Node> obj;
  bool isResource = false;
  std::string name;

  // Keys in field order: "id", "obj", "isResource", "name".
  nlohmann::ordered_json ToJson() const;
  static SongItem FromJson(const nlohmann::json& object);
};

// The stored form of the user's songs under "SaveItemUser":
// {"songItems":[...]}.
struct ItemsUser {
  std::vector<SongItem> songItems;

  std::string ToJson() const;
  // Refuses text that does not parse or has no "songItems" array; entries
  // that are not objects are left out.
  static Result<ItemsUser> Parse(std::string_view text);
};

}  // namespace dp
