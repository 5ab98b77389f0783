// The kit library as a player meets it: make a kit through the kit dialog,
// play it, rename it and give it an icon in edit mode, then delete it again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "e2e/program_fixture.h"
#include "services/files/files.h"
#include "services/image/image.h"
#include "services/store/settings_store.h"

namespace dp {
namespace {

// Scripts name widgets by slash-separated paths, so each test builds its taps and expectations by
// appending to this prefix. The rows of the kit list, one per kit id, hang under the longer path
// below.
constexpr const char* kDialog = "KitDialog/Panel/Inner";
constexpr const char* kUserRows = "KitDialog/Panel/Inner/UserList/Content";

class KitDialogTest : public ProgramTest {
 protected:
  // Reads the bytes unchanged, so two results can be compared for exact equality. A file that
  // cannot be opened gives an empty string rather than an error, so a caller that needs the file
  // to exist must check for that.
  static std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

// One run covers the whole life of a kit. The script checks the screen while the program is
// running; the lines after the run check what is left on disk and in the settings once the kit is
// gone.
TEST_F(KitDialogTest, ANewKitIsMadePlayedRenamedGivenAnIconAndDeleted) {
  // A 64 × 64 red picture as the new icon.
  Image red = Image::Blank(64, 64, Color::FromBytes(220, 30, 30));
  auto png = EncodePng(red);
  ASSERT_TRUE(png);
  ASSERT_TRUE(Files::WriteBytes(Path("red.png"), *png));

  const std::string d = kDialog;
  const std::string rows = kUserRows;
  std::ostringstream script;
  // Three taps lead from the first bubble to the fourth and one more closes them. Create is first
  // tapped with no name typed, and the popup must stay open. In edit mode five Backspaces turn "My
  // Beats" into "My ", so typing "Live Set" gives "My Live Set". The pick line comes before the
  // tap on the icon button that uses the picture. The kit on the board has its Delete button
  // disabled, which is why the default kit is put back before the deletion.
  script << "wait 6\n"
         << "expect lblKitName text Belvaro\n"
         << "tap TopBar/btnKits\nwait 0.5\n"
         // The first open walks the four tutorial bubbles.
         << "expect " << d << "/InfoKitParent/Balao1 active true\n"
         << "tap " << d << "/InfoKitParent\ntap " << d << "/InfoKitParent\ntap " << d << "/InfoKitParent\n"
         << "expect " << d << "/InfoKitParent/Balao4 active true\n"
         << "tap " << d << "/InfoKitParent\n"
         << "expect " << d << "/InfoKitParent active false\n"
         << "screenshot " << Path("kits.png")
         << "\n"
         // A new kit through the name popup: it becomes the board's kit.
         << "tap " << d << "/btnNewKit\n"
         << "tap NewKitPopup/Panel/Inner/btnCreate\n"
         << "expect NewKitPopup active true\n"
         << "tap NewKitPopup/Panel/Inner/InputField\ntype My Beats\n"
         << "tap NewKitPopup/Panel/Inner/btnCreate\nwait 1\n"
         << "expect NewKitPopup active false\n"
         << "expect " << rows << "/UserKit_1/Title text My Beats\n"
         << "expect lblKitName text My Beats\n"
         << "expect Groups/Pads1/a0/text text PADS1_1\n"
         // Back to the default kit and to the new one again.
         << "tap " << rows << "/DefaultKit/Use\nwait 0.5\n"
         << "expect lblKitName text Belvaro\n"
         << "tap " << rows << "/UserKit_1/Use\nwait 0.5\n"
         << "expect lblKitName text My Beats\n"
         << "expect " << rows << "/UserKit_1/Delete interactable false\n"
         << "tap " << d << "/btnClose\nwait 0.5\n"
         << "expect KitDialog active false\n"
         // Edit mode: a new name and a new icon.
         << "tap TopBar/btnEdit\nwait 0.3\n"
         << "expect PanelEditKit active true\n"
         << "tap PanelEditKit/InputKitName\n"
         << "key Backspace\nkey Backspace\nkey Backspace\nkey Backspace\nkey Backspace\n"
         << "type Live Set\n"
         << "pick " << Path("red.png") << "\n"
         << "tap PanelEditKit/btnIcon\nwait 0.3\n"
         << "screenshot " << Path("edit.png") << "\n"
         << "tap PanelEditKit/btnFinishEdit\nwait 0.3\n"
         << "expect PanelEditKit active false\n"
         << "expect lblKitName text My Live Set\n"
         << "tap TopBar/btnKits\nwait 0.5\n"
         << "expect " << rows
         << "/UserKit_1/Title text My Live Set\n"
         // Delete it, after the default kit is back on the board.
         << "tap " << rows << "/DefaultKit/Use\nwait 0.5\n"
         << "expect lblKitName text Belvaro\n"
         << "tap " << rows << "/UserKit_1/Delete\n"
         << "expect " << d << "/ConfirmDelete active true\n"
         << "screenshot " << Path("confirm.png") << "\n"
         << "tap " << d << "/ConfirmDelete/Box/Inner/btnConfirmDelete\nwait 0.3\n"
         << "expect " << d << "/ConfirmDelete active false\n"
         << "dump " << Path("after.json") << "\n";
  const std::string kit = Path("data") + "/UserKit_1/";
  // The renamed document and the icon are checked while the kit still exists.
  const Outcome outcome = Run("--start-screen SplashLoader --script '" + WriteScript(script.str()) + "'");
  // An assertion rather than an expectation: the checks below read what a complete run leaves
  // behind, and the program's output is printed to show which step stopped it.
  ASSERT_EQ(outcome.code, 0) << outcome.output;

  EXPECT_TRUE(std::filesystem::exists(Path("kits.png")));
  EXPECT_TRUE(std::filesystem::exists(Path("edit.png")));
  EXPECT_FALSE(std::filesystem::exists(kit + "kit.txt"));
  // Deleting the last user kit leaves no stored list at all, not a list with zero entries.
  EXPECT_FALSE(StoredHas("ListKitUser"));
  EXPECT_EQ(StoredText("ActiveKit"), "DefaultKit");
  std::ifstream dump(Path("after.json"));
  // The whole dump is searched as plain text, so a leftover row of the kit, whose path contains
  // its id, would be found wherever it sits in the tree.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(dump), {}).find("UserKit_1"), std::string::npos);
}

// Unlike the test above, this one ends with the kit still present, so its document, its icon and
// the stored list can be opened after the program has exited.
TEST_F(KitDialogTest, ARenameReachesTheKitDocumentTheStoredListAndTheIcon) {
  Image blue = Image::Blank(32, 32, Color::FromBytes(30, 30, 220));
  auto png = EncodePng(blue);
  ASSERT_TRUE(png);
  ASSERT_TRUE(Files::WriteBytes(Path("blue.png"), *png));
  const std::string d = kDialog;
  std::ostringstream script;
  // Seven Backspaces remove all of "Kendang", so the new name is typed into an empty field. Escape
  // has to close the kit dialog before the edit button on the bar is tapped.
  script << "wait 6\ntap TopBar/btnKits\nwait 0.5\n"
         << "tap " << d << "/InfoKitParent\ntap " << d << "/InfoKitParent\ntap " << d << "/InfoKitParent\n"
         << "tap " << d << "/InfoKitParent\n"
         << "tap " << d << "/btnNewKit\ntap NewKitPopup/Panel/Inner/InputField\ntype Kendang\n"
         << "tap NewKitPopup/Panel/Inner/btnCreate\nwait 1\n"
         << "key Escape\nwait 0.5\nexpect KitDialog active false\n"
         << "tap TopBar/btnEdit\nwait 0.3\n"
         << "tap PanelEditKit/InputKitName\n"
         << "key Backspace\nkey Backspace\nkey Backspace\nkey Backspace\nkey Backspace\nkey Backspace\nkey Backspace\n"
         << "type Kendang Pro\n"
         << "pick " << Path("blue.png") << "\ntap PanelEditKit/btnIcon\nwait 0.3\n"
         << "tap PanelEditKit/btnFinishEdit\nwait 0.3\n"
         << "expect lblKitName text Kendang Pro\n";
  const Outcome outcome = Run("--start-screen SplashLoader --script '" + WriteScript(script.str()) + "'");
  ASSERT_EQ(outcome.code, 0) << outcome.output;

  const std::string kit = Path("data") + "/UserKit_1/";
  // With exceptions turned off, a missing or malformed document comes back as a discarded value,
  // which the next line reports as an ordinary test failure.
  auto document = nlohmann::json::parse(std::ifstream(kit + "kit.txt"), nullptr, false);
  ASSERT_FALSE(document.is_discarded());
  EXPECT_EQ(document.value("name", ""), "Kendang Pro");
  auto list = nlohmann::json::parse(StoredText("ListKitUser"), nullptr, false);
  ASSERT_FALSE(list.is_discarded());
  // The rename must change the kit's existing entry; a second entry for the same kit would make
  // this two.
  ASSERT_EQ(list["kits"].size(), 1u);
  EXPECT_EQ(list["kits"][0].value("name", ""), "Kendang Pro");
  EXPECT_EQ(StoredText("ActiveKit"), "UserKit_1");
  auto icon = LoadImageFile(kit + "icon.png");
  ASSERT_TRUE(icon);
  // The source is one flat colour, so any pixel would serve. Exact equality also shows that the
  // stored icon kept the colour unaltered.
  EXPECT_EQ(icon->GetPixel(5, 5), Color::FromBytes(30, 30, 220));
}

// The settings file is found damaged at a start and set aside: the user's
// kit on disk is listed again, and NEW KIT does not overwrite it.
TEST_F(KitDialogTest, ASettingsResetListsTheUserKitAgainAndANewKitDoesNotOverwriteIt) {
  const std::string d = kDialog;
  const std::string rows = kUserRows;
  // Expects the kit dialog to be open already, with its tutorial bubbles gone.
  auto newKit = [&](const std::string& name) {
    return "tap " + d + "/btnNewKit\ntap NewKitPopup/Panel/Inner/InputField\ntype " + name +
           "\ntap NewKitPopup/Panel/Inner/btnCreate\nwait 1\n";
  };
  // Used in both runs: the second starts without its old settings, so the four bubbles have to be
  // tapped away again.
  auto openKitsFirstTime = [&] {
    return "tap TopBar/btnKits\nwait 0.5\ntap " + d + "/InfoKitParent\ntap " + d + "/InfoKitParent\ntap " + d +
           "/InfoKitParent\ntap " + d + "/InfoKitParent\n";
  };
  // The first run only creates UserKit_1 on disk, together with intact settings that list it.
  const Outcome made = Run("--start-screen SplashLoader --script '" +
                           WriteScript("wait 6\n" + openKitsFirstTime() + newKit("My Beats")) + "'");
  ASSERT_EQ(made.code, 0) << made.output;
  const std::string kit = Path("data") + "/UserKit_1/";
  // The user's own sound on a pad of the kit.
  ASSERT_TRUE(Files::Copy(Path("data") + "/KitDefault/pads_1_a0.wav", kit + "pads_1_a0.wav"));
  // Both files are remembered before the second run, so that any rewrite of them can be noticed
  // afterwards.
  const std::string sound = ReadText(kit + "pads_1_a0.wav");
  const std::string document = ReadText(kit + "kit.txt");
  // Without this, a file missing both now and later would compare as equal, empty to empty.
  ASSERT_FALSE(sound.empty());

  // Replaces the database with 8192 bytes that are no SQLite file. The first run has ended by now,
  // so nothing writes over them before the next start.
  ASSERT_TRUE(Files::WriteText(Path("settings.sqlite3"), std::string(8192, 'x')));
  // "My Beats" must be listed before anything is created. The new kit then has to take the free id
  // UserKit_2, and the closing tap puts UserKit_1 back on the board, which is the active kit
  // checked at the end.
  const Outcome reset = Run("--start-screen SplashLoader --script '" +
                            WriteScript("wait 6\n" + openKitsFirstTime() + "expect " + rows +
                                        "/UserKit_1/Title text My Beats\n" + newKit("Second") + "expect " + rows +
                                        "/UserKit_2/Title text Second\nexpect lblKitName text Second\n" + "tap " +
                                        rows + "/UserKit_1/Use\nwait 0.5\nexpect lblKitName text My Beats\n") +
                            "'");
  ASSERT_EQ(reset.code, 0) << reset.output;

  bool isSetAside = false;
  // The name set aside carries a further suffix, so only its beginning is matched.
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
    isSetAside = isSetAside || entry.path().filename().string().starts_with("settings.sqlite3.corrupt-");
  }
  EXPECT_TRUE(isSetAside) << "the damaged settings are kept aside";
  EXPECT_EQ(ReadText(kit + "pads_1_a0.wav"), sound) << "the user's sound is not replaced by silence";
  // Listing the kit again and putting it on the board must leave its document the same byte for
  // byte.
  EXPECT_EQ(ReadText(kit + "kit.txt"), document);
  auto list = nlohmann::json::parse(StoredText("ListKitUser"), nullptr, false);
  ASSERT_FALSE(list.is_discarded());
  // The recovered kit comes first and the new one follows it.
  ASSERT_EQ(list["kits"].size(), 2u);
  EXPECT_EQ(list["kits"][0].value("id", ""), "UserKit_1");
  EXPECT_EQ(list["kits"][1].value("id", ""), "UserKit_2");
  EXPECT_EQ(StoredText("ActiveKit"), "UserKit_1");
}

}  // namespace
}  // namespace dp
