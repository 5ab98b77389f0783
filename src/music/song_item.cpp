/*
 * Converts the user's song list to JSON text and back. ItemsUser handles the outer object and its
 * array and passes each row to SongItem, whose FromJson leaves obj unset for the screen to fill.
 */
#include "music/song_item.h"

namespace dp {
namespace {

// A stored list is a few hundred bytes a song.
constexpr JsonLimits kLimits{.maxBytes = 4u << 20, .maxDepth = 8};

}  // namespace

nlohmann::ordered_json SongItem::ToJson() const {
  // An ordered object keeps the keys as inserted; the plain json type would sort them by name.
  nlohmann::ordered_json object;
  object["id"] = id;
  // The row as a reference the reader ignores.
  object["obj"] = nlohmann::ordered_json{{"instanceID", 0}};
  object["isResource"] = isResource;
  object["name"] = name;
  return object;
}

SongItem SongItem::FromJson(const nlohmann::json& object) {
  SongItem item;
  item.id = Json::TextOr(object, "id");
  item.isResource = Json::BoolOr(object, "isResource");
  item.name = Json::TextOr(object, "name");
  return item;
}

std::string ItemsUser::ToJson() const {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const SongItem& item : songItems) array.push_back(item.ToJson());
  nlohmann::ordered_json object;
  object["songItems"] = std::move(array);
  return Json::Write(object);
}

Result<ItemsUser> ItemsUser::Parse(std::string_view text) {
  auto parsed = Json::Parse(text, kLimits);
  if (!parsed) return std::unexpected(parsed.error());
  if (!parsed->is_object()) return Fail("SaveItemUser: not an object");
  const nlohmann::json* entries = Json::GetArray(*parsed, "songItems");
  if (!entries) return Fail("SaveItemUser: no \"songItems\" array");
  ItemsUser items;
  for (const auto& entry : *entries) {
    // One damaged entry does not cost the user the others: an array of a song, a number and a song
    // gives two songs, in their stored order.
    if (entry.is_object()) items.songItems.push_back(SongItem::FromJson(entry));
  }
  return items;
}

}  // namespace dp
