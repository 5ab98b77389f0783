// Undo and redo through the real program: each kind of change to a user kit
// is made in edit mode, taken back and made again with the keys or the
// on-screen buttons, and the kit's files on disk are compared with what they
// were before the change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "e2e/program_fixture.h"
#include "services/files/files.h"
#include "services/image/image.h"

namespace dp {
namespace {

constexpr const char* kPad = "PadEditDialog/Panel/Inner/";

// A user kit "Kendang" made and put on the board, then edit mode: kits by
// the maker keep their name and icon, a user kit changes everything.
const std::string kSetup =
    "wait 6\ntap TopBar/btnKits\nwait 0.5\n"
    "tap KitDialog/Panel/Inner/InfoKitParent\ntap KitDialog/Panel/Inner/InfoKitParent\n"
    "tap KitDialog/Panel/Inner/InfoKitParent\ntap KitDialog/Panel/Inner/InfoKitParent\n"
    "tap KitDialog/Panel/Inner/btnNewKit\ntap NewKitPopup/Panel/Inner/InputField\ntype Kendang\n"
    "tap NewKitPopup/Panel/Inner/btnCreate\nwait 1\nkey Escape\nwait 0.5\nexpect KitDialog active false\n"
    "expect lblKitName text Kendang\ntap TopBar/btnEdit\nwait 0.3\n";

// The pad a0 dialog opened with its key, one change made in it, the dialog closed.
std::string InPadDialog(const std::string& steps) {
  return "key 1\nwait 0.5\n" + steps + "tap " + kPad + "btnClose\nwait 0.5\n";
}

using Files_ = std::map<std::string, std::string>;  // name in the kit folder → bytes

nlohmann::json PadA0(const Files_& kit) {
  const auto document = nlohmann::json::parse(kit.count("kit.txt") ? kit.at("kit.txt") : "", nullptr, false);
  if (document.is_discarded() || !document.contains("pads_1")) return {};
  return document["pads_1"].value("a0", nlohmann::json::object());
}

struct UndoCase {
  const char* name;
  std::string change;  // steps after kSetup
  std::string undo;
  std::string redo;
  // Whether the kit after the change (and after its redo) shows it.
  std::function<bool(const Files_& kit)> isChanged;
};

void PrintTo(const UndoCase& c, std::ostream* out) { *out << c.name; }

class KitUndoTest : public ProgramTest, public ::testing::WithParamInterface<UndoCase> {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    Image red = Image::Blank(48, 48, Color::FromBytes(220, 30, 30));
    auto png = EncodePng(red);
    ASSERT_TRUE(png);
    ASSERT_TRUE(Files::WriteBytes(Path("red.png"), *png));
    const std::string tone =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i 'sine=f=660:d=0.3' '" + Path("tone.wav") + "'";
    ASSERT_EQ(std::system(tone.c_str()), 0);
  }

  // One run in its own data folder; the kit's files as it left them.
  Files_ RunIn(const std::string& run, const std::string& steps) {
    std::string script = kSetup + steps;
    for (const char* name : {"red.png", "tone.wav"}) {
      for (std::size_t at; (at = script.find(std::string("{") + name + "}")) != std::string::npos;)
        script.replace(at, std::string(name).size() + 2, Path(name));
    }
    const std::string scriptFile = Path(run + ".txt");
    std::ofstream(scriptFile) << script;
    const std::string command = std::string(DRUMPADS_BINARY_DIR) + "/drumpads --headless --data-dir '" +
                                Path(run + "/data") + "' --settings '" + Path(run + "/settings.sqlite3") +
                                "' --start-screen SplashLoader --script '" + scriptFile + "' 2>&1";
    const Outcome outcome = RunCommand(command);
    EXPECT_EQ(outcome.code, 0) << run << "\n" << outcome.output;
    return KitIn(run, "UserKit_1");
  }

  // The files of a kit folder as a run left them.
  Files_ KitIn(const std::string& run, const std::string& kitFolder) const {
    Files_ kit;
    const std::filesystem::path folder = Path(run + "/data/" + kitFolder);
    if (!std::filesystem::is_directory(folder)) return kit;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      std::ifstream in(entry.path(), std::ios::binary);
      kit[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return kit;
  }

  std::string StoredListIn(const std::string& run) {
    auto store = SettingsStore::Open(Path(run + "/settings.sqlite3"));
    return store ? (*store)->GetText("ListKitUser") : "no store";
  }
};

// The names of the files that differ between two kit folders.
std::string Differences(const Files_& a, const Files_& b) {
  std::string names;
  for (const auto& [name, bytes] : a)
    if (!b.count(name) || b.at(name) != bytes) names += name + " ";
  for (const auto& [name, bytes] : b)
    if (!a.count(name)) names += name + " ";
  return names;
}

TEST_P(KitUndoTest, UndoPutsTheKitFilesBackAndRedoMakesTheChangeAgain) {
  const UndoCase& c = GetParam();
  const Files_ before = RunIn("before", "");
  ASSERT_FALSE(before.empty());
  ASSERT_FALSE(c.isChanged(before)) << "the case changes nothing the kit did not have";

  const Files_ undone = RunIn("undone", c.change + c.undo);
  EXPECT_EQ(Differences(before, undone), "") << "files that undo did not put back";

  const Files_ redone = RunIn("redone", c.change + c.undo + c.redo);
  EXPECT_TRUE(c.isChanged(redone)) << "redo did not make the change again";

  // The stored kit list follows the kit's name back and forth.
  const auto undoneList = nlohmann::json::parse(StoredListIn("undone"), nullptr, false);
  ASSERT_FALSE(undoneList.is_discarded());
  EXPECT_EQ(undoneList["kits"][0].value("name", ""), "Kendang");
}

// Undo works on the kit on the board: the default kit, put on the board after
// a change to the user kit, has nothing to undo; back on the user kit, its
// change is taken back.
TEST_F(KitUndoTest, AfterAKitSwitchUndoWorksOnTheKitOnTheBoard) {
  const std::string rows = "KitDialog/Panel/Inner/UserList/Content/";
  const std::string volume =
      InPadDialog(std::string("tap ") + kPad + "SliderVolume 0.2 0.5\n") + "tap PanelEditKit/btnFinishEdit\nwait 0.3\n";
  const std::string toDefault = "tap TopBar/btnKits\nwait 0.5\ntap " + rows +
                                "DefaultKit/Use\nwait 0.5\nkey Escape\nwait 0.5\nexpect lblKitName text Belvaro\n";
  const std::string toUser = "tap TopBar/btnKits\nwait 0.5\ntap " + rows +
                             "UserKit_1/Use\nwait 0.5\nkey Escape\nwait 0.5\nexpect lblKitName text Kendang\n";
  const Files_ before = RunIn("before", "");
  const Files_ defaultBefore = KitIn("before", "KitDefault");
  const std::string onDefault = volume + toDefault + "key Ctrl+z\nwait 0.3\n";
  const Files_ stillChanged = RunIn("onDefault", onDefault);
  EXPECT_LT(PadA0(stillChanged).value("vol", 100), 40) << "undo on the default kit took the user kit's change back";
  EXPECT_EQ(Differences(defaultBefore, KitIn("onDefault", "KitDefault")), "");
  const Files_ undone = RunIn("backOnUser", onDefault + toUser + "key Ctrl+z\nwait 0.3\n");
  EXPECT_EQ(Differences(before, undone), "");
}

const auto kPitch = [](const Files_& kit) { return PadA0(kit).value("pitch", 0.0) > 5; };

INSTANTIATE_TEST_SUITE_P(
    EveryKindOfChange, KitUndoTest,
    ::testing::Values(
        UndoCase{"Volume", InPadDialog(std::string("tap ") + kPad + "SliderVolume 0.2 0.5\n"), "key Ctrl+z\n",
                 "key Ctrl+y\n", [](const Files_& kit) { return PadA0(kit).value("vol", 100) < 40; }},
        // UNDO and REDO on the edit panel.
        UndoCase{"Label", InPadDialog(std::string("tap ") + kPad + "InputLabel\ntype Kick\n"),
                 "tap PanelEditKit/btnUndo\n", "tap PanelEditKit/btnRedo\n",
                 [](const Files_& kit) { return PadA0(kit).value("text", "").ends_with("Kick"); }},
        // UNDO in the open dialog: what it shows is written first, then taken back.
        UndoCase{"Loop", std::string("key 1\nwait 0.5\ntap ") + kPad + "btnLoopSound\n",
                 std::string("tap ") + kPad + "btnUndo\nexpect " + kPad + "btnLoopSound/Mark text OFF\ntap " + kPad +
                     "btnClose\nwait 0.5\n",
                 "key Ctrl+Shift+z\n", [](const Files_& kit) { return PadA0(kit).value("loop", false); }},
        UndoCase{"PadSkin", InPadDialog(std::string("tap ") + kPad + "PanelRight/PadsImage/Skin6\n"), "key Ctrl+z\n",
                 "key Ctrl+y\n", [](const Files_& kit) { return PadA0(kit).value("color", 0) == 5; }},
        UndoCase{"Pitch",
                 InPadDialog(std::string("tap ") + kPad + "btnShape\ntap " + kPad + "PanelShape/SliderPitch 0.9 0.5\n"),
                 "key Ctrl+z\n", "key Ctrl+y\n", kPitch},
        UndoCase{"Choke",
                 InPadDialog(std::string("tap ") + kPad + "btnShape\ntap " + kPad + "PanelShape/SliderChoke 0.9 0.5\n"),
                 "key Ctrl+z\n", "key Ctrl+y\n", [](const Files_& kit) { return PadA0(kit).value("choke", 0) > 0; }},
        // The old sound comes back whole from the undo folder.
        UndoCase{"Sound", InPadDialog("pick {tone.wav}\ntap " + std::string(kPad) + "btnLoadFromFolder\nwait 2\n"),
                 "key Ctrl+z\n", "key Ctrl+y\n",
                 [](const Files_& kit) {
                   return kit.count("pads_1_a0.wav") && kit.count("pads_1_a1.wav") &&
                          kit.at("pads_1_a0.wav") != kit.at("pads_1_a1.wav");
                 }},
        // A new icon where the kit had none: undo takes the file away again.
        UndoCase{"Icon", "pick {red.png}\ntap PanelEditKit/btnIcon\nwait 0.3\n", "key Ctrl+z\n", "key Ctrl+y\n",
                 [](const Files_& kit) { return kit.count("icon.png") > 0; }},
        UndoCase{"SkinImage",
                 "tap PanelEditKit/IconSkin/Skin6\nwait 0.5\npick {red.png}\n"
                 "tap SkinPickerDialog/Panel/Inner/PadsImage/Skin6\nwait 0.5\n"
                 "tap SkinPickerDialog/Panel/Inner/btnClose\nwait 0.5\n",
                 "key Ctrl+z\n", "key Ctrl+y\n", [](const Files_& kit) { return kit.count("SkinPad_6.png") > 0; }},
        // The name reaches the kit as edit mode ends; the keys work on the board too.
        UndoCase{"KitName",
                 "tap PanelEditKit/InputKitName\nkey Backspace\nkey Backspace\nkey Backspace\nkey Backspace\n"
                 "key Backspace\nkey Backspace\nkey Backspace\ntype Rampak\ntap PanelEditKit/btnFinishEdit\nwait 0.3\n"
                 "expect lblKitName text Rampak\n",
                 "key Ctrl+z\nexpect lblKitName text Kendang\n", "key Ctrl+y\nexpect lblKitName text Rampak\n",
                 [](const Files_& kit) {
                   const auto document =
                       nlohmann::json::parse(kit.count("kit.txt") ? kit.at("kit.txt") : "", nullptr, false);
                   return !document.is_discarded() && document.value("name", "") == "Rampak";
                 }}),
    [](const ::testing::TestParamInfo<UndoCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dp
