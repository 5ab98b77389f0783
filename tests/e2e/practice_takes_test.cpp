// What a drummer does with a take on the real program: REC and STOP alone
// leave nothing behind, and a take is named to the second.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/program_fixture.h"

namespace dp {
namespace {

const std::string kPanel = "PlayDialog/Panel/Inner/";

class PracticeTakesTest : public ProgramTest {
 protected:
  std::string ReadText(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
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
  EXPECT_EQ(take["itemRecord"][1]["idDrum"], "pads_2_a1");
  EXPECT_TRUE(std::regex_match(take["name"].get<std::string>(), std::regex(R"(Record \d{4}-\d\d-\d\d_\d\d-\d\d-\d\d)")))
      << take["name"];
}

}  // namespace
}  // namespace dp
