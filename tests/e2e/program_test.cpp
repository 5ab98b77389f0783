// Runs the real program headless and looks at what it leaves behind.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/program_fixture.h"
#include "services/image/image.h"

namespace dp {
namespace {

// Runs the program with flags, a script or both, and checks its exit code, its output and the
// files it wrote. Pictures are loaded back and judged by single pixels, and the node tree by text
// found in its dump. No test names a start screen, so they all use the Placeholder screen that the
// fixture passes, with its btnStart and lblStatus.
TEST_F(ProgramTest, OneSecondHeadlessWritesAPictureOfTheStartScreen) {
  const Outcome outcome = Run("--seconds 1 --screenshot '" + Path("s.png") + "'");
  ASSERT_EQ(outcome.code, 0) << outcome.output;
  auto image = LoadImageFile(Path("s.png"));
  ASSERT_TRUE(image) << image.error().message;
  EXPECT_EQ(image->width, 1920);
  EXPECT_EQ(image->height, 1080);
  // The start screen's dark background, its orange button in the middle and
  // the white caption on it.
  EXPECT_EQ(image->GetPixel(20, 20), Color::FromBytes(24, 26, 38));
  // This point lies left of the centre at x 960, clear of the caption, which is looked for from x
  // 860 to 1059.
  EXPECT_EQ(image->GetPixel(740, 540), Color::FromBytes(230, 90, 60));
  int white = 0;
  // Only pure white counts, so the blended edges of the letters add nothing.
  for (int x = 860; x < 1060; ++x) white += image->GetPixel(x, 540) == Color::FromBytes(255, 255, 255) ? 1 : 0;
  EXPECT_GT(white, 5) << "no caption drawn on the button";
}

// In these cases a script that fails ends with 1 and a flag that is refused ends with 2. Script
// messages carry the file and line, and blank lines count: the tap after an empty second line is
// reported at run.txt:3.
TEST_F(ProgramTest, ScriptAndFlagFailuresEndWithTheirCodeAndSayWhy) {
  struct Case {
    std::string script;  // empty: flags only
    std::string flags;
    int code;
    std::string said;
  };
  const std::vector<Case> cases = {
      {"tap btnStart\nexpect lblStatus text Tapped 1\n", "", 0, ""},
      {"wait 0.1\nwobble\n", "", 1, "run.txt:2: unknown step \"wobble\""},
      {"wait 0.1\n\ntap btnMissing\n", "", 1, "run.txt:3: tap: No node named \"btnMissing\""},
      {"expect lblStatus text Tapped 9\n", "", 1, "run.txt:1: expect lblStatus text: wanted \"Tapped 9\""},
      {"key NoSuchKey\n", "", 1, "run.txt:1: key: unknown key \"NoSuchKey\""},
      {"wait 5\n", "--seconds 0.5", 1, "run.txt:1: the run ended (--seconds) before the script did"},
      {"", "--frobnicate", 2, "unknown flag \"--frobnicate\""},
      {"", "--seconds -3", 2, "--seconds wants a number"},
      // The test environment's dummy sound card has one device.
      {"", "--audio-devices", 0, "  System audio output device\n"},
      {"", "--audio-device 'System audio output device' --audio-buffer 512 --seconds 0.1", 0, ""},
      {"", "--audio-device 'No Such Card' --seconds 0.1", 2, "no audio output device \"No Such Card\""},
      {"", "--audio-driver oss --seconds 0.1", 2, "unknown audio driver \"oss\""},
      {"", "--audio-buffer 16", 2, "--audio-buffer wants a number of frames from 32 to 2048, not \"16\""},
      {"", "--audio-buffer 4096", 2, "not \"4096\""},
  };
  for (const auto& c : cases) {
    std::string flags = c.flags;
    // Each case overwrites the same run.txt, which works because Run returns only after the
    // program has ended.
    if (!c.script.empty()) flags += " --script '" + WriteScript(c.script) + "'";
    const Outcome outcome = Run(flags);
    EXPECT_EQ(outcome.code, c.code) << flags << "\n" << outcome.output;
    // The fixture joins standard error to standard output, so a message is found whichever of the
    // two it went to.
    EXPECT_NE(outcome.output.find(c.said), std::string::npos) << outcome.output;
  }
}

TEST_F(ProgramTest, ScriptDumpsTheTreeAndTakesScreenshots) {
  const Outcome outcome =
      Run("--script '" +
          WriteScript("tap btnStart\ndump " + Path("tree.json") + "\nscreenshot " + Path("mid.png") + "\n") + "'");
  ASSERT_EQ(outcome.code, 0) << outcome.output;
  std::ifstream tree(Path("tree.json"));
  // The extra parentheses keep this from being read as a function declaration.
  const std::string json((std::istreambuf_iterator<char>(tree)), std::istreambuf_iterator<char>());
  EXPECT_NE(json.find("\"persistent\""), std::string::npos);
  EXPECT_NE(json.find("\"Tapped 1\""), std::string::npos);
  EXPECT_TRUE(LoadImageFile(Path("mid.png")));
}

}  // namespace
}  // namespace dp
