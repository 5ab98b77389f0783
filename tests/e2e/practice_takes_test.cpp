// What a drummer does with a take on the real program: REC and STOP alone
// leave nothing behind, a take is named to the second, and a take goes out
// as a MIDI file of the controller map's notes or is quantized into a new
// take beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/program_fixture.h"
#include "support/smf_reader.h"

namespace dp {
namespace {

// Each test writes a script of waits, taps and expects, runs the program on it in the test's own
// empty folder, and then judges the exit code, the output and the take files under
// data/UserRecord. Scripts first wait for the splash to give way and expect the kit's name, so no
// tap lands before the kit is up. A take runs from btnRecord to btnStop, and its file must be on
// disk before a later step or the test reads it. Tests that work on saved takes reach them through
// the play dialog, whose node paths share this prefix.
const std::string kPanel = "PlayDialog/Panel/Inner/";

class PracticeTakesTest : public ProgramTest {
 protected:
  // Binary mode hands the bytes over unchanged, which the MIDI file needs. A file that does not
  // open reads as an empty string, so callers assert on that or let the JSON parser throw.
  std::string ReadText(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // A missing folder counts as no takes, because directory_iterator would throw on it. The
  // iterator's order is unspecified, hence the sort; it goes by text, so UserRecord_10 would come
  // before UserRecord_2.
  std::vector<std::string> TakeFiles() const {
    std::vector<std::string> names;
    const std::filesystem::path folder = Path("data/UserRecord");
    if (!std::filesystem::exists(folder)) return names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(PracticeTakesTest, AnEmptyTakeIsNotSavedAndATakeIsNamedToTheSecond) {
  // The first take only switches to group 2, which must not count as something to save. The second
  // one strikes a pad of that group, which is still showing.
  const std::string script =
      "wait 6\n"
      "expect lblKitName text Belvaro\n"
      "tap btnRecord\n"
      "wait 0.5\n"
      "tap btnPads_2\n"
      "wait 0.3\n"
      "tap btnStop\n"
      "wait 1\n"
      "tap btnRecord\n"
      "wait 0.3\n"
      "tap Groups/Pads2/a1\n"
      "wait 0.3\n"
      "tap btnStop\n"
      "wait 0.5\n";
  const Outcome outcome = Run("--start-screen SplashLoader --script '" + WriteScript(script) + "'");
  ASSERT_EQ(outcome.code, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("Nothing recorded"), std::string::npos) << outcome.output;
  // The first take touched nothing: the one file is the second take's, and
  // it took the first id.
  EXPECT_EQ(TakeFiles(), std::vector<std::string>{"UserRecord_1.txt"});
  const auto take = nlohmann::json::parse(ReadText("data/UserRecord/UserRecord_1.txt"));
  // Item 0 is the group showing when REC was pressed, so the first strike is item 1.
  EXPECT_EQ(take["itemRecord"][1]["idDrum"], "pads_2_a1");
  EXPECT_TRUE(std::regex_match(take["name"].get<std::string>(), std::regex(R"(Record \d{4}-\d\d-\d\d_\d\d-\d\d-\d\d)")))
      << take["name"];
}

TEST_F(PracticeTakesTest, ATakeOfThreeStrikesExportsAsAMidiFileThatReadsBack) {
  // The temporary stream closes at the end of this statement, so the map is complete before the
  // program starts. It gives b1 two notes and a0 none, so the export has to choose for both.
  std::ofstream(Path("map.txt")) << "# the test's own map\n36 pads_1_c1\n38 pads_1_b1\n40 pads_1_b1\n";
  // The share step names the file the export is read from afterwards, so it stands before the tap
  // on ExportMidi.
  const std::string script =
      "wait 6\nexpect lblKitName text Belvaro\ntap btnRecord\nwait 0.5\n"
      "tap Groups/Pads1/c1\nwait 0.37\ntap Groups/Pads1/b1\nwait 0.81\n"
      "tap Groups/Pads1/a0\nwait 0.5\ntap btnStop\nwait 1\n"
      "tap TopBar/btnPlay\nwait 0.5\n"
      "tap " +
      kPanel +
      "TAB left/Recorded\nwait 0.5\n"
      "share " +
      Path("take.mid") +
      "\n"
      "tap " +
      kPanel + "TabRecord/RecordList/Content/UserRecord_1/ExportMidi\nwait 1\n";
  const Outcome outcome =
      Run("--start-screen SplashLoader --midi-map '" + Path("map.txt") + "' --script '" + WriteScript(script) + "'");
  ASSERT_EQ(outcome.code, 0) << outcome.output;
  const auto take = nlohmann::json::parse(ReadText("data/UserRecord/UserRecord_1.txt"));
  std::vector<std::pair<std::string, double>> strikes;
  for (const auto& event : take["itemRecord"]) {
    // Only strikes are kept: the group entries are spelt PADS_ in capitals, and the stops that
    // STOP adds have Play false.
    if (event["Play"] && event["idDrum"].get<std::string>().starts_with("pads_"))
      strikes.emplace_back(event["idDrum"], event["time"].get<double>());
  }
  ASSERT_EQ(strikes.size(), 3u) << take.dump();

  const std::string bytes = ReadText("take.mid");
  ASSERT_FALSE(bytes.empty()) << outcome.output;
  // The three notes are then matched to the strikes by position, so both lists must be in time
  // order.
  const test::SmfFile file = test::ReadSmf(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  ASSERT_EQ(file.error, "");
  ASSERT_EQ(file.tempos.size(), 1u);
  // The tempo is in microseconds per quarter note: 60,000,000 / 500,000 = 120.
  EXPECT_EQ(file.tempos[0], 500000u);  // the take has no tempo: 120 BPM
  ASSERT_EQ(file.noteOns.size(), 3u);
  // c1 and b1 as the map has them (b1's first note), a0 the first note free.
  const int notes[] = {36, 38, 35};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(file.noteOns[i].channel, 10) << i;
    EXPECT_EQ(file.noteOns[i].note, notes[i]) << strikes[i].first;
    // MIDI times are whole ticks, so they match the take's seconds only within a rounding error.
    EXPECT_NEAR(file.noteOns[i].seconds, strikes[i].second, 0.002) << strikes[i].first;
  }
}

TEST_F(PracticeTakesTest, QuantizeMakesANewTakeOnTheGridAndLeavesTheOriginal) {
  const std::string take =
      "wait 6\nexpect lblKitName text Belvaro\ntap btnRecord\nwait 0.5\n"
      "tap Groups/Pads1/c1\nwait 0.37\ntap Groups/Pads1/b1\nwait 0.81\n"
      "tap Groups/Pads1/a0\nwait 0.5\ntap btnStop\nwait 1\n";
  const Outcome recorded = Run("--start-screen SplashLoader --script '" + WriteScript(take) + "'");
  ASSERT_EQ(recorded.code, 0) << recorded.output;
  // Read before the second run, so that any change quantizing makes to this file shows up byte for
  // byte.
  const std::string original = ReadText("data/UserRecord/UserRecord_1.txt");
  ASSERT_FALSE(original.empty()) << recorded.output;

  const std::string row = kPanel + "TabRecord/RecordList/Content/UserRecord_1/Quantize";
  // The first tap on the row quantizes to 1/16, then the grid button moves on to 1/32. The label
  // is checked before the second tap, so the second copy is known to be on the finer grid.
  const std::string quantize = "wait 6\ntap TopBar/btnPlay\nwait 0.5\ntap " + kPanel + "TAB left/Recorded\nwait 0.5\n" +
                               "tap " + row + "\nwait 0.5\n" + "tap " + kPanel +
                               "TabRecord/btnQuantizeGrid\nwait 0.3\n" + "expect " + kPanel +
                               "TabRecord/btnQuantizeGrid/Label text GRID 1/32\n" + "tap " + row + "\nwait 0.5\n";
  // The second run shares the data folder with the first, which is how it finds the take.
  const Outcome outcome = Run("--start-screen SplashLoader --script '" + WriteScript(quantize) + "'");
  ASSERT_EQ(outcome.code, 0) << outcome.output;
  EXPECT_EQ(ReadText("data/UserRecord/UserRecord_1.txt"), original);
  EXPECT_EQ(TakeFiles(), (std::vector<std::string>{"UserRecord_1.txt", "UserRecord_2.txt", "UserRecord_3.txt"}));

  const auto played = nlohmann::json::parse(original);
  struct Grid {
    const char* file;
    const char* suffix;
    double line;  // seconds at 120 BPM, the tempo of a take without one
  };
  // A quarter note lasts 0.5 s at 120 BPM, so a sixteenth is 0.125 s and a thirty-second 0.0625 s.
  for (const Grid& grid : {Grid{"data/UserRecord/UserRecord_2.txt", " (quantized 1/16)", 0.125},
                           Grid{"data/UserRecord/UserRecord_3.txt", " (quantized 1/32)", 0.0625}}) {
    const auto moved = nlohmann::json::parse(ReadText(grid.file));
    EXPECT_EQ(moved["name"], played["name"].get<std::string>() + grid.suffix);
    ASSERT_EQ(moved["itemRecord"].size(), played["itemRecord"].size()) << grid.file;
    int strikes = 0;
    for (std::size_t i = 0; i < moved["itemRecord"].size(); ++i) {
      const auto& event = moved["itemRecord"][i];
      const double time = event["time"].get<double>();
      const double lines = time / grid.line;
      // Every event must sit on a line, stops included. A time left at 0.87 s would be 6.96 lines
      // of 0.125 s, whose nearest line is 0.875 s, and the 5 ms gap would fail.
      EXPECT_NEAR(time, std::round(lines) * grid.line, 0.001) << grid.file << " " << event;
      if (event["Play"] && event["idDrum"].get<std::string>().starts_with("pads_")) {
        ++strikes;
        // The strike is the one played, on its nearest line.
        const auto& was = played["itemRecord"][i];
        EXPECT_EQ(event["idDrum"], was["idDrum"]);
        // The nearest line is at most half a gap away: 0.0625 s on the 1/16 grid, 0.03125 s on the
        // 1/32 grid.
        EXPECT_LE(std::abs(time - was["time"].get<double>()), grid.line / 2 + 0.001) << event;
      }
    }
    EXPECT_EQ(strikes, 3) << grid.file;
  }
}

// F5, F6 and Space are REC, PLAY and STOP on the real program's keyboard.
TEST_F(PracticeTakesTest, TheTransportHasKeysOfItsOwn) {
  // Key 1 strikes a pad between REC and STOP, so the take is not empty and gets saved. Each
  // transport key is checked by what it shows before the next one is pressed.
  const std::string script =
      "wait 6\nexpect lblKitName text Belvaro\nkey F5\nwait 0.3\nexpect btnStop active true\n"
      "key 1\nwait 0.3\nkey Space\nwait 0.5\nexpect btnPlay active true\n"
      "key F6\nwait 0.5\nexpect PlayDialog active true\n";
  const Outcome outcome = Run("--start-screen SplashLoader --script '" + WriteScript(script) + "'");
  ASSERT_EQ(outcome.code, 0) << outcome.output;
  const auto take = nlohmann::json::parse(ReadText("data/UserRecord/UserRecord_1.txt"));
  EXPECT_EQ(take["itemRecord"][1]["idDrum"], "pads_1_a0");
}

}  // namespace
}  // namespace dp
