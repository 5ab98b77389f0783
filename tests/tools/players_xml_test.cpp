/*
 * Takes a players file through reading, editing, writing and reading again, then feeds malformed
 * files to the reader. The edits work on the list in memory, and the file changes only when Write
 * is called. Results are compared as whole lists, so order counts as well as content.
 */
#include "players_xml/players_xml.h"

#include <gtest/gtest.h>

#include <fstream>

#include "services/files/files.h"
#include "support/temp_folder.h"

namespace dp {
namespace {

using players_xml::Player;

TEST(PlayersXml, ReadEditWriteAndReadBack) {
  test::TempFolder folder("players_xml");
  const std::string path = folder.At("players.xml");
  // Covers an escaped character, a comment between entries, both ways to close an empty element,
  // and a negative score.
  std::ofstream(path) << "<?xml version=\"1.0\"?>\n<players>\n  <!-- the team -->\n"
                         "  <player id=\"p1\" name=\"Ana &amp; Co\" score=\"120\"/>\n"
                         "  <player id=\"p2\" name=\"Budi\" score=\"-5\"></player>\n</players>\n";
  auto players = players_xml::Read(path);
  ASSERT_TRUE(players) << players.error().message;
  EXPECT_EQ(*players, (std::vector<Player>{{"p1", "Ana & Co", 120}, {"p2", "Budi", -5}}));

  ASSERT_TRUE(players_xml::SetScore(*players, "p2", 300));
  // The quotes and the less-than sign would break an attribute if written as they are, so Write
  // has to escape them for the last comparison to hold.
  ASSERT_TRUE(players_xml::Add(*players, {"p3", "Citra \"C\" <3", 7}));
  ASSERT_TRUE(players_xml::Remove(*players, "p1"));
  // A taken id and, below, unknown ids are refused, and the list read back shows that these calls
  // changed nothing.
  EXPECT_FALSE(players_xml::Add(*players, {"p2", "again", 1}));
  EXPECT_FALSE(players_xml::SetScore(*players, "p9", 1));
  EXPECT_FALSE(players_xml::Remove(*players, "p9"));
  ASSERT_TRUE(players_xml::Write(path, *players));

  auto again = players_xml::Read(path);
  ASSERT_TRUE(again) << again.error().message;
  EXPECT_EQ(*again, (std::vector<Player>{{"p2", "Budi", 300}, {"p3", "Citra \"C\" <3", 7}}));
}

TEST(PlayersXml, BadFilesAreRefusedWithAMessageAndLeftAsTheyWere) {
  test::TempFolder folder("players_xml");
  // Each case pairs a file's text with a fragment its message must contain. Entries are counted
  // from 1, so the repeated id is reported at entry 2.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"<players><player id=\"p1\" name=\"A\" score=\"1\"></players>", "at byte"},
      {"<team><player id=\"p1\" name=\"A\" score=\"1\"/></team>", "not <players>"},
      {"<players><player name=\"A\" score=\"1\"/></players>", "entry 1 has no id"},
      {"<players><player id=\"p1\" name=\"A\" score=\"lots\"/></players>", "whole-number score"},
      {"<players><player id=\"p1\" name=\"A\" score=\"1\"/><player id=\"p1\" name=\"B\" score=\"2\"/></players>",
       "entry 2 repeats the id p1"},
      {"<players><user id=\"p1\"/></players>", "not <player>"},
      {"", "at byte"},
  };
  for (const auto& [text, message] : cases) {
    const std::string path = folder.At("bad.xml");
    // The temporary stream closes at the end of this statement, so the text is on disk before Read
    // opens it. Opening also empties the file left by the previous case.
    std::ofstream(path) << text;
    auto players = players_xml::Read(path);
    ASSERT_FALSE(players) << text;
    EXPECT_NE(players.error().message.find("Bad players file " + path), std::string::npos) << players.error().message;
    EXPECT_NE(players.error().message.find(message), std::string::npos) << players.error().message;
    EXPECT_EQ(*Files::ReadText(path), text);
  }
}

}  // namespace
}  // namespace dp
