/*
 * Loads a list of players from XML, edits it in memory and saves it back. Read returns either a
 * complete list with unique, non-empty ids or an error, never a partial list. Add, SetScore and
 * Remove look ids up through Find and change only the caller's vector, so nothing reaches the disk
 * until Write is called. Write does not check ids itself, so a list changed without Add can give a
 * file that Read refuses.
 */
#include "players_xml/players_xml.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <pugixml.hpp>
#include <sstream>

#include "services/files/files.h"

namespace dp::players_xml {
namespace {

// Returns players.end() when no id matches, so callers must test before dereferencing. Adding or
// erasing players can invalidate the result.
std::vector<Player>::iterator Find(std::vector<Player>& players, const std::string& id) {
  return std::find_if(players.begin(), players.end(), [&](const Player& p) { return p.id == id; });
}

// The number must fill the whole text: "120" and "-5" pass, while "", "12a", " 12", "+5" and
// values too large for int give nullopt.
std::optional<int> WholeNumber(const char* text) {
  const std::string_view view(text);
  int value = 0;
  auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
  if (view.empty() || error != std::errc() || end != view.data() + view.size()) return std::nullopt;
  return value;
}

}  // namespace

Result<std::vector<Player>> Read(const std::string& path) {
  auto text = Files::ReadText(path);
  if (!text) return std::unexpected(text.error());
  pugi::xml_document document;
  const pugi::xml_parse_result parsed = document.load_buffer(text->data(), text->size());
  if (!parsed) {
    return Fail("Bad players file " + path + ": " + parsed.description() + " at byte " + std::to_string(parsed.offset));
  }
  const pugi::xml_node root = document.document_element();
  if (std::string_view(root.name()) != "players") {
    return Fail("Bad players file " + path + ": the root is <" + root.name() + ">, not <players>");
  }
  std::vector<Player> players;
  int position = 0;
  for (const pugi::xml_node node : root.children()) {
    // Skips stray text before counting, so "entry 2" in a message means the second element.
    if (node.type() != pugi::node_element) continue;
    ++position;
    const std::string where = "Bad players file " + path + ": entry " + std::to_string(position);
    if (std::string_view(node.name()) != "player") return Fail(where + " is <" + node.name() + ">, not <player>");
    // pugixml gives "" for a missing attribute, so a missing id is refused below but a missing
    // name is accepted as empty.
    Player player{node.attribute("id").value(), node.attribute("name").value(), 0};
    if (player.id.empty()) return Fail(where + " has no id");
    auto score = WholeNumber(node.attribute("score").value());
    if (!score) return Fail(where + " (" + player.id + ") has no whole-number score");
    player.score = *score;
    // Compares with the earlier entries only, as this player is not in the list yet.
    if (Find(players, player.id) != players.end()) return Fail(where + " repeats the id " + player.id);
    players.push_back(std::move(player));
  }
  return players;
}

Status Write(const std::string& path, const std::vector<Player>& players) {
  pugi::xml_document document;
  pugi::xml_node declaration = document.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "UTF-8";
  pugi::xml_node root = document.append_child("players");
  for (const Player& player : players) {
    pugi::xml_node node = root.append_child("player");
    node.append_attribute("id") = player.id.c_str();
    node.append_attribute("name") = player.name.c_str();
    node.append_attribute("score") = player.score;
  }
  std::ostringstream out;
  document.save(out, "  ");
  return Files::WriteText(path, out.str());
}

Status Add(std::vector<Player>& players, Player player) {
  if (player.id.empty()) return Fail("A player needs an id");
  if (Find(players, player.id) != players.end()) return Fail("There is a player " + player.id + " already");
  players.push_back(std::move(player));
  return {};
}

Status SetScore(std::vector<Player>& players, const std::string& id, int score) {
  auto player = Find(players, id);
  if (player == players.end()) return Fail("No player " + id);
  player->score = score;
  return {};
}

Status Remove(std::vector<Player>& players, const std::string& id) {
  auto player = Find(players, id);
  if (player == players.end()) return Fail("No player " + id);
  // Later players move up one place, so the order is kept.
  players.erase(player);
  return {};
}

}  // namespace dp::players_xml
