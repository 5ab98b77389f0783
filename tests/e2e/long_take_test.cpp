// A take of a quarter of a million strikes (some 15 MB, past what a fixed
// cap of a few megabytes held) in the real program: listed in the Recorded
// tab and played on the board from its first strike.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "board/records.h"
#include "e2e/program_fixture.h"
#include "services/files/files.h"

namespace dp {
namespace {

const std::string kPanel = "PlayDialog/Panel/Inner/";
constexpr int kStrikes = 250'000;

class LongTakeTest : public ProgramTest {};

TEST_F(LongTakeTest, AQuarterOfAMillionStrikesAreListedAndPlayed) {
  const Outcome installed =
      Run("--start-screen SplashLoader --script '" + WriteScript("wait 6\nexpect lblKitName text Belvaro\n") + "'");
  ASSERT_EQ(installed.code, 0) << installed.output;

  // Written as the recorder writes a take: a strike a millisecond over four
  // minutes, across group 1's fifteen pads.
  const char* pads[] = {"a0", "a1", "a2", "a3", "a4", "b0", "b1", "b2", "b3", "b4", "c0", "c1", "c2", "c3", "c4"};
  Records take;
  take.name = "Record 2027-01-01_20-00";
  take.id = "UserRecord_1";
  take.kitId = "DefaultKit";
  take.kitName = "Belvaro";
  take.itemRecord.push_back({0, "PADS_1", false, true});
  for (int i = 0; i < kStrikes; ++i)
    take.itemRecord.push_back({0.001f * static_cast<float>(i + 1), std::string("pads_1_") + pads[i % 15], false, true});
  take.timeLength = 0.001f * kStrikes + 1;
  const std::string file = Path("data/UserRecord/UserRecord_1.txt");
  ASSERT_TRUE(Files::CreateFolders(Path("data/UserRecord")));
  ASSERT_TRUE(Files::WriteText(file, take.ToJson()));
  ASSERT_GT(std::filesystem::file_size(file), 12u << 20);

  const std::string row = kPanel + "TabRecord/RecordList/Content/UserRecord_1";
  const std::string script = "wait 6\nexpect lblKitName text Belvaro\ntap TopBar/btnPlay\nwait 0.5\ntap " + kPanel +
                             "TAB left/Recorded\nwait 0.5\nexpect " + row + " active true\nexpect " + row +
                             "/Title text Record 2027-01-01_20-00\n" +
                             // Shown again, the tab lists it once.
                             "tap " + kPanel + "TAB left/Midi\nwait 0.3\ntap " + kPanel +
                             "TAB left/Recorded\nwait 0.3\nexpect " + row + " active true\ntap " + row +
                             "\nwait 1\nexpect TopBar/btnStop active true\ntap TopBar/btnStop\nwait 0.3\n";
  const Outcome played = Run("--start-screen SplashLoader --script '" + WriteScript(script) + "'");
  ASSERT_EQ(played.code, 0) << played.output;
  EXPECT_EQ(played.output.find("Recording " + file + " skipped"), std::string::npos) << played.output;

  // One strike a frame from the first, in the take's order.
  std::vector<std::string> replayed;
  for (std::size_t at = played.output.find("Reac "); at != std::string::npos;
       at = played.output.find("Reac ", at + 1)) {
    replayed.push_back(played.output.substr(at + 5, played.output.find_first_of("\r\n", at) - at - 5));
  }
  ASSERT_GE(replayed.size(), 40u) << played.output.substr(0, 4000);
  for (std::size_t i = 0; i < 40; ++i) EXPECT_EQ(replayed[i], std::string("pads_1_") + pads[i % 15]) << i;
}

}  // namespace
}  // namespace dp
