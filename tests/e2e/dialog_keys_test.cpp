// Dialogs keep the keys to themselves: the real program, its keys sent the
// way the keyboard sends them (a key press, then the text it types).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/program_fixture.h"
#include "services/audio/audio_clip.h"

namespace dp {
namespace {

// Paths into the program's scene that the script lines below are built from; the rows under kRows
// are named after a kit's folder, such as UserKit_1.
const std::string kDialog = "KitDialog/Panel/Inner";
const std::string kPopup = "NewKitPopup/Panel/Inner";
const std::string kRows = kDialog + "/UserList/Content";
// Headless frames are 20 ms; a tap or a key lifts one frame later.
constexpr double kFrame = 0.02;

// One case: what it does and what it expects, as script lines.
struct KeyCase {
  // Goes into the script as a "# " line ahead of the steps and names the case when the run fails.
  const char* what;
  // One script line per entry, since the line count and the clock kept below both advance entry by
  // entry.
  std::vector<std::string> lines;
};

// The loudest absolute sample of all channels between two times in seconds. Both ends are clamped
// to the clip, so a window reaching past either end is cut short and an empty one gives 0.
float PeakBetween(const AudioClip& clip, double from, double to) {
  const auto first = std::clamp<std::int64_t>(static_cast<std::int64_t>(from * clip.sampleRate()), 0, clip.frames());
  const auto last = std::clamp<std::int64_t>(static_cast<std::int64_t>(to * clip.sampleRate()), 0, clip.frames());
  float peak = 0;
  // Samples are interleaved, so frame numbers are multiplied by the channel count to index them.
  for (std::int64_t i = first * clip.channels(); i < last * clip.channels(); ++i)
    peak = std::max(peak, std::fabs(clip.data()[i]));
  return peak;
}

// The engine time a script line takes.
double TimeOf(const std::string& line) {
  // "wait 0.5" is cut after its five leading characters and gives 0.5.
  if (line.starts_with("wait ")) return std::stod(line.substr(5));
  if (line.starts_with("tap ") || line.starts_with("key ") || line.starts_with("down ") || line.starts_with("up "))
    return kFrame;
  // The remaining steps, "expect" and "type", are counted as taking no engine time.
  return 0;
}

using DialogKeysTest = ProgramTest;

// All cases run as one script in one program run, so their order matters: the kit q1h made in the
// popup cases is the UserKit_1 that a later case deletes. A failed step is traced back to its case
// by line number, and the audio capture is then checked for silence up to the end of the cases.
TEST_F(DialogKeysTest, DialogsAndTextFieldsKeepThePadKeysEscapeClosesTheTopOneAndEnterConfirms) {
  // Every case leaves the board as the next one expects it; none may sound.
  const std::vector<KeyCase> cases = {
      {"pad keys in the New-kit popup before its field is clicked",
       {"tap TopBar/btnKits", "wait 0.5", "tap " + kDialog + "/InfoKitParent", "tap " + kDialog + "/InfoKitParent",
        "tap " + kDialog + "/InfoKitParent", "tap " + kDialog + "/InfoKitParent", "tap " + kDialog + "/btnNewKit",
        "wait 0.3", "key w", "key e", "key 1", "key Tab", "key h", "key F5", "key Space", "wait 0.5",
        "expect NewKitPopup active true", "expect KitDialog active true", "expect HelpKeys active false"}},
      // Nothing typed before reached the field: it holds only what follows.
      {"letters typed into the focused field",
       {"tap " + kPopup + "/InputField", "key q", "type q", "key 1", "type 1", "key h", "type h", "wait 0.3",
        "expect " + kPopup + "/InputField/Text text q1h", "expect NewKitPopup active true",
        "expect HelpKeys active false"}},
      {"Enter confirms the popup",
       {"key Return", "wait 1", "expect NewKitPopup active false", "expect KitDialog active true",
        "expect lblKitName text q1h"}},
      {"Escape closes the popup on top of the kit dialog, then the kit dialog",
       {"tap " + kDialog + "/btnNewKit", "wait 0.3", "key Escape", "wait 0.5", "expect NewKitPopup active false",
        "expect KitDialog active true", "key Escape", "wait 0.5", "expect KitDialog active false"}},
      {"the kit dialog keeps the pad keys; Escape keeps the kit a delete asks about, Enter deletes it",
       {"tap TopBar/btnKits",
        "wait 0.5",
        "key 1",
        "key a",
        "key Tab",
        "wait 0.5",
        "expect KitDialog active true",
        "tap " + kRows + "/DefaultKit/Use",
        "wait 0.5",
        "tap " + kRows + "/UserKit_1/Delete",
        "expect " + kDialog + "/ConfirmDelete active true",
        "key Escape",
        "wait 0.5",
        "expect " + kDialog + "/ConfirmDelete active false",
        "expect KitDialog active true",
        "expect " + kRows + "/UserKit_1/Title text q1h",
        "tap " + kRows + "/UserKit_1/Delete",
        "key Return",
        "wait 0.5",
        "expect " + kDialog + "/ConfirmDelete active false",
        "key Escape",
        "wait 0.5",
        "expect KitDialog active false"}},
      {"Escape closes the metronome's dialog",
       {"down btnMetronome", "wait 0.7", "up btnMetronome", "wait 0.5", "expect MetronomeDialog active true",
        "key Escape", "wait 0.5", "expect MetronomeDialog active false", "expect btnMetronome isOn false"}},
      {"Escape in edit mode closes the pad's dialog, then only asks to finish",
       {"tap TopBar/btnEdit", "wait 0.5", "key 1", "wait 0.5", "expect PadEditDialog active true", "key 2", "wait 0.3",
        "expect PadEditDialog active true", "key Escape", "wait 0.5", "expect PadEditDialog active false",
        "expect PanelEditKit active true", "key Escape", "wait 0.5", "expect PanelEditKit active true",
        "tap PanelEditKit/btnFinishEdit", "wait 0.5", "expect PanelEditKit active false"}},
  };
  std::ostringstream script;
  std::vector<std::pair<int, const char*>> firstLines;  // the first script line of each case
  int line = 1;
  double at = 0;
  script << "wait 6\n";
  at += 6;
  for (const KeyCase& c : cases) {
    firstLines.emplace_back(++line, c.what);
    script << "# " << c.what << "\n";
    for (const std::string& step : c.lines) {
      script << step << "\n";
      ++line;
      // Keeps the clock in step with the script. The first case has 13 taps and keys (0.26 s) and
      // 1.3 s of waits, which moves it from 6 to 7.56.
      at += TimeOf(step);
    }
  }
  // With nothing open the same key plays its pad, so silence above means kept keys.
  const double quietUntil = at;
  // The half second of wait separates the silent stretch from the one key that has to sound.
  script << "wait 0.5\nkey 1\nwait 1\n";
  const double keyAt = at + 0.5;

  const Outcome outcome = Run("--start-screen SplashLoader --audio-capture '" + Path("capture.wav") + "' --script '" +
                              WriteScript(script.str()) + "'");
  std::smatch failed;
  const char* failedCase = "none";
  // The program reports a failing step as an error with the script's name and line, which is
  // captured here as a number.
  if (std::regex_search(outcome.output, failed, std::regex(R"(\[error\] .*run\.txt:(\d+):)"))) {
    const int at = std::stoi(failed[1]);
    for (const auto& [first, what] : firstLines) {
      if (first <= at) failedCase = what;
    }
  }
  ASSERT_EQ(outcome.code, 0) << "case: " << failedCase << "\n" << outcome.output;

  EXPECT_FALSE(StoredHas("ListKitUser")) << "the kit Enter deleted is off the list";
  EXPECT_FALSE(std::filesystem::exists(Path("data") + "/UserKit_1/kit.txt"));
  auto capture = AudioClip::Decode(Path("capture.wav"));
  ASSERT_TRUE(capture) << capture.error().message;
  // Covers the whole run up to the end of the cases, so a single pad struck in any of them fails
  // it.
  EXPECT_LT(PeakBetween(**capture, 0, quietUntil), 0.001f) << "a kept key struck a pad";
  // The window opens 0.1 s early and closes 0.6 s after the computed time, which leaves room for
  // the frame sums being an estimate.
  EXPECT_GT(PeakBetween(**capture, keyAt - 0.1, keyAt + 0.6), 0.02f) << "the pad key plays with nothing open";
  // Escape with nothing but edit mode open says so, once.
  std::size_t asked = 0;
  // Stepping one character past each match lets the search find the next one, until find returns
  // npos.
  for (std::size_t at = 0; (at = outcome.output.find("Toast: Finish editing first", at)) != std::string::npos; ++at)
    ++asked;
  EXPECT_EQ(asked, 1u) << outcome.output;
}

}  // namespace
}  // namespace dp
