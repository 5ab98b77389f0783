// The XML sample of the authoring tools: a list of players in a file.
//   players_xml FILE list
//   players_xml FILE add ID NAME SCORE
//   players_xml FILE score ID SCORE
//   players_xml FILE remove ID
// A missing FILE is an empty list for "add"; a bad file is refused with a
// message and left as it is.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "players_xml/players_xml.h"
#include "services/files/files.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: players_xml FILE list | add ID NAME SCORE | score ID SCORE | remove ID\n");
  return 2;
}

bool ParseScore(const std::string& text, int& score) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value < -2147483647L || value > 2147483647L) return false;
  score = static_cast<int>(value);
  return true;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "players_xml: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string path = argv[1];
  const std::string verb = argv[2];
  std::vector<dp::players_xml::Player> players;
  if (dp::Files::Exists(path) || verb != "add") {
    auto read = dp::players_xml::Read(path);
    if (!read) return Fail(read.error().message);
    players = std::move(*read);
  }
  dp::Status edited;
  int score = 0;
  if (verb == "list" && argc == 3) {
    for (const auto& player : players)
      std::printf("%s\t%s\t%d\n", player.id.c_str(), player.name.c_str(), player.score);
    return 0;
  } else if (verb == "add" && argc == 6 && ParseScore(argv[5], score)) {
    edited = dp::players_xml::Add(players, {argv[3], argv[4], score});
  } else if (verb == "score" && argc == 5 && ParseScore(argv[4], score)) {
    edited = dp::players_xml::SetScore(players, argv[3], score);
  } else if (verb == "remove" && argc == 4) {
    edited = dp::players_xml::Remove(players, argv[3]);
  } else {
    return Usage();
  }
  if (!edited) return Fail(edited.error().message);
  if (auto written = dp::players_xml::Write(path, players); !written) return Fail(written.error().message);
  return 0;
}
