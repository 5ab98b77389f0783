/*
 * Checks the drum board on its full screen: layout of pads and bars, keyboard and pointer input,
 * undo, the promotion panel and translated captions. The fixtures write a kit, build the screen
 * and run a few frames before a test begins; they differ in the banner answer given by the bridge
 * and in the language. Input goes in through KeyInput or UiInput, and the outcome is read from
 * node states, canvas rectangles and the calls the bridge recorded. Clearing the bridge first
 * drops the calls made while building, so that counts start from zero. Key state, language, device
 * facts and undo history sit in shared instances, so keys pressed here are released again and the
 * order of steps within a test matters.
 */
#include "app/screens/board_screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/key_input.h"
#include "board/json_data_ext.h"
#include "board/strike_strength.h"
#include "board_fixture.h"
#include "kits/kit_controller.h"
#include "kits/kit_history.h"
#include "platform/ads_sampler_controller.h"
#include "platform/banner_sizer.h"
#include "platform/cross_promo_controller.h"
#include "services/audio/mixer.h"
#include "services/files/files.h"
#include "services/image/image.h"
#include "services/l10n/localization.h"
#include "services/ui/button.h"
#include "services/ui/canvas_rect.h"
#include "services/ui/image_view.h"
#include "services/ui/text_label.h"
#include "services/ui/ui_input.h"

namespace dp {
namespace {

// The board as a phone shows it: the ads component draws banners.
class BoardScreen : public BoardTest {
 protected:
  void SetUp() override {
    // The answer is in place before the screen is built, so whatever the build asks about banners
    // already gets it.
    bridge->SetResult("CanShowBanner", true);
    WriteKit(MakeKit());
    BuildBoardScreen(engine->Screen());
    Step(3);
    board = engine->Screen().FindChild("DrumManager")->Get<DrumManager>();
  }
};

TEST_F(BoardScreen, FillsTheLandscapeScreenWithFifteenPadsAGroup) {
  // Two groups of fifteen pads: rows a to c with columns 0 to 4, named from pads_1_a0 to
  // pads_2_c4.
  ASSERT_EQ(board->drumList.size(), 30u);
  Step(10);  // the group slides in
  const CanvasRect a0 = RectTransform::CanvasRectOf(PadOf("pads_1_a0").GetNode());
  const CanvasRect c4 = RectTransform::CanvasRectOf(PadOf("pads_1_c4").GetNode());
  // Loose bounds on two opposite corner pads: a0 must begin within 60 units of the left edge, and
  // c4 must end beyond 1860 across and 1040 down. Together they show that the grid spans the
  // canvas without fixing the gaps between pads.
  EXPECT_LT(a0.x, 60);
  EXPECT_GT(c4.x + c4.width, 1860);
  EXPECT_GT(c4.y + c4.height, 1040);
  EXPECT_GT(a0.width, 300);
  EXPECT_GT(a0.height, 250);
}

// A kit with fewer pads than the board (one made from another program's
// kit) leaves the rest as plain tiles: no white picture, no number.
TEST_F(BoardScreen, APadTheKitLeavesOutIsAPlainTile) {
  JsonData kit = MakeKit();
  // Emptying the optional entry is how a kit leaves a pad out. The changed kit goes straight to
  // the board, while the kit written by SetUp still has all its pads.
  kit.pads_1->At(Pad::b2).reset();
  board->StartGenerateDrum(kit);
  Step(3);
  const Node& left = PadOf("pads_1_b2").GetNode();
  const Node& kept = PadOf("pads_1_b1").GetNode();
  const Color tile = left.Get<ImageView>()->color;
  // White would add up to 3, so a sum below 1 means the channels average less than a third.
  EXPECT_LT(tile.r + tile.g + tile.b, 1.0f) << "a dark tile";
  EXPECT_FALSE(left.FindChild("number")->IsActiveSelf());
  EXPECT_EQ(kept.Get<ImageView>()->color, (Color{1, 1, 1, 1})) << "a pad of the kit shows its skin as it is";
  EXPECT_TRUE(kept.FindChild("number")->IsActiveSelf());
}

// The comparisons are strict, so rectangles that only share an edge do not overlap: one spanning 0
// to 100 and one starting at 100 give 100 < 100, which is false. A control may therefore sit flush
// against a banner.
bool Overlap(const CanvasRect& a, const CanvasRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Walks the tree depth first, the node itself before its children, and appends to found without
// clearing it. It does not ask whether a node is active, so hidden buttons count too. The pointers
// are borrowed and hold only as long as the nodes live.
void CollectButtons(const Node& node, std::vector<const Node*>& found) {
  if (node.Get<Button>()) found.push_back(&node);
  for (std::size_t i = 0; i < node.ChildCount(); ++i) CollectButtons(node.Child(i), found);
}

// The installer asks for a banner at the top right. Whatever the screen, the
// banner the Java side draws there (320 x 50 scaled by whole steps, in screen
// pixels) and the preview's placeholder leave every control of the top bar
// and the promotion panel uncovered.
TEST_F(BoardScreen, TheBannerAtTheTopRightCoversNoControlOfTheTopBarOnAnyScreen) {
  std::vector<const Node*> controls;
  CollectButtons(*engine->Screen().FindChild("TopBar"), controls);
  ASSERT_GE(controls.size(), 10u) << "kit info, f, YT, two groups, kits, play, stop, rec, edit, menu";
  // The panel is still hidden here, but its rectangle is checked all the same, because it may show
  // later while a banner is up.
  controls.push_back(engine->Screen().FindChild("CPMini"));
  const std::vector<std::pair<int, int>> screens = {{1920, 1080}, {2400, 1080}, {1280, 720},  {1366, 768},
                                                    {1200, 800},  {2560, 1440}, {3840, 2160}, {800, 480}};
  for (const auto& [width, height] : screens) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    // Only the size is changed in a copy of the current facts, so the other facts keep their
    // values. It has to be set before the placeholder is placed below.
    DeviceFacts facts = Device::Instance().Facts();
    facts.screenWidth = width;
    facts.screenHeight = height;
    Device::Instance().SetFacts(facts);
    const auto centre = BannerSizer::PositionInScreen(BannerPosition::ATAS_KANAN, width, height);
    ASSERT_TRUE(centre);
    // Turns screen pixels into canvas units, with a separate factor for each axis because the
    // screens differ in shape. On a screen twice as wide as the canvas, a banner 640 pixels wide
    // takes 320 units.
    const float w = static_cast<float>(BannerSizer::GetWidthInScreen(320)) * kCanvasWidth / static_cast<float>(width);
    const float h = static_cast<float>(BannerSizer::GetHeightInScreen(50)) * kCanvasHeight / static_cast<float>(height);
    // The centre is measured from the middle of the screen with y pointing up, while canvas
    // rectangles start at the top left with y pointing down. So x is added, y is subtracted, and
    // half the size is taken off to reach the corner. With a half height of 540, a centre 500 up
    // and a height of 50, the top is 540 - 500 - 25 = 15.
    const CanvasRect device{kCanvasWidth / 2 + centre->x * kCanvasWidth / static_cast<float>(width) - w / 2,
                            kCanvasHeight / 2 - centre->y * kCanvasHeight / static_cast<float>(height) - h / 2, w, h};
    Node& placeholder = engine->Screen().AddChild(AdsSamplerController::BuildTemplate(
        AdsSamplerController::BannerTemplateName(TypeBanner::BANNER, BannerPosition::ATAS_KANAN)));
    // Placed by a direct call, since no frame runs between adding the placeholder and measuring
    // it.
    placeholder.Get<BannerSizer>()->SetPosition();
    const CanvasRect preview = RectTransform::CanvasRectOf(placeholder.Child(0));
    for (const Node* control : controls) {
      const CanvasRect rect = RectTransform::CanvasRectOf(*control);
      EXPECT_FALSE(Overlap(device, rect)) << control->FullPath();
      EXPECT_FALSE(Overlap(preview, rect)) << control->FullPath();
    }
    placeholder.Destroy();
    Step();
  }
}

// The promotion panel of the board starts hidden; once a record is pending on
// a later launch it shows its picture and title, and a click opens the app.
TEST_F(BoardScreen, ThePromotionPanelShowsThePendingRecordAndOpensIt) {
  Node& panel = *engine->Screen().FindChild("CPMini");
  EXPECT_FALSE(panel.IsActiveSelf()) << "hidden while nothing is promoted";
  const std::string picture = dataDir + "/promo.png";
  ASSERT_TRUE(Files::WriteBytes(picture, *EncodePng(Image::Blank(8, 8, {0, 1, 0, 1}))));
  // The reader replaces the stored integers with the same number for any key. It must be set
  // before Show, which looks for the record, and it is shared by the whole class, so it is emptied
  // again right after.
  CrossPromoController::SetStoredIntReader([](const std::string&, int) { return 3; });
  ApiAds::cusBanner(CustomBanner{"1", "https://example.org/app", "Other App", "", picture});
  auto* promo = panel.Get<CrossPromoController>();
  ASSERT_NE(promo, nullptr);
  promo->Show();
  CrossPromoController::SetStoredIntReader({});
  EXPECT_TRUE(panel.IsActiveSelf());
  EXPECT_EQ(panel.FindChild("Title")->Get<TextLabel>()->text, "Other App");
  ASSERT_NE(panel.FindChild("Picture")->Get<ImageView>()->image, nullptr);
  panel.Get<Button>()->Click();
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/app"});
}

// The board as the desktop shows it: its ads component draws no banner.
class BoardScreenWithoutBanner : public BoardTest {
 protected:
  void SetUp() override {
    bridge->SetResult("CanShowBanner", false);
    WriteKit(MakeKit());
    BuildBoardScreen(engine->Screen());
    Step(10);  // the group slides in
    board = engine->Screen().FindChild("DrumManager")->Get<DrumManager>();
  }
  CanvasRect RectOf(const char* name) { return RectTransform::CanvasRectOf(*engine->Screen().FindChild(name)); }
};

// Nothing takes room over the bar until the promotion panel shows; then the
// bar and the pads make room for it, and it covers no control of the bar and
// no pad; once it hides the board is whole again.
TEST_F(BoardScreenWithoutBanner, TheBarSitsAtTheTopAndThePadsHaveTheirFullHeightUntilAPromotionShows) {
  Node& panel = *engine->Screen().FindChild("CPMini");
  std::vector<const Node*> controls;
  CollectButtons(*engine->Screen().FindChild("TopBar"), controls);
  ASSERT_GE(controls.size(), 10u);
  // The pads join the buttons in one list, so a single loop can hold them all against the panel.
  // The panel itself stays out, being what they are compared with. The exact count of 26, eleven
  // buttons and fifteen pads, makes the test fail if the search misses one.
  for (Node* pad : engine->Screen().Find("Groups/Pads1")->Children()) controls.push_back(pad);
  ASSERT_EQ(controls.size(), 26u) << "the bar's controls and fifteen pads";
  // Measures every rectangle afresh on each call, so the same checks serve before, during and
  // after a promotion. A failed ASSERT in here leaves only the lambda; the test goes on.
  const auto expectLaidOut = [&](bool isPromoted) {
    SCOPED_TRACE(isPromoted ? "promoted" : "nothing promoted");
    ASSERT_EQ(panel.IsActiveSelf(), isPromoted);
    const CanvasRect bar = RectOf("TopBar");
    const CanvasRect a0 = RectTransform::CanvasRectOf(PadOf("pads_1_a0").GetNode());
    const CanvasRect c4 = RectTransform::CanvasRectOf(PadOf("pads_1_c4").GetNode());
    const CanvasRect promo = RectTransform::CanvasRectOf(panel);
    if (isPromoted) {
      EXPECT_GE(bar.y, promo.y + promo.height) << "the bar under the panel";
      for (const Node* control : controls) EXPECT_FALSE(Overlap(promo, RectTransform::CanvasRectOf(*control)));
    } else {
      EXPECT_NEAR(bar.y, 0, 0.5) << "the bar at the top";
      EXPECT_NEAR(a0.height, 292, 0.5) << "the pads at their full height";
    }
    EXPECT_GE(a0.y, bar.y + bar.height) << "the pads under the bar";
    EXPECT_LE(c4.y + c4.height, 1080);
    const CanvasRect edit = RectOf("PanelEditKit");
    EXPECT_NEAR(edit.y, 0, 0.5) << "edit mode covers the bar";
    EXPECT_GE(edit.y + edit.height, bar.y + bar.height);
  };
  expectLaidOut(false);

  const std::string picture = dataDir + "/promo.png";
  ASSERT_TRUE(Files::WriteBytes(picture, *EncodePng(Image::Blank(8, 8, {0, 1, 0, 1}))));
  CrossPromoController::SetStoredIntReader([](const std::string&, int) { return 3; });
  ApiAds::cusBanner(CustomBanner{"1", "https://example.org/app", "Other App", "", picture});
  auto* promo = panel.Get<CrossPromoController>();
  promo->Show();
  // No frame runs between Show and this check, so the bar and pads must already have their new
  // places when Show returns.
  expectLaidOut(true);
  // The next read finds no record: the panel hides.
  promo->Show();
  CrossPromoController::SetStoredIntReader({});
  expectLaidOut(false);
}

// The board as the program builds it: the localization table loaded, the
// screen built while the language is still English (the installer sets the
// system's language only once its copy is done).
class BoardScreenInIndonesian : public BoardTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(
        Localization::Instance().LoadFile(std::string(DRUMPADS_BINARY_DIR) + "/content/Localization/terms.json"));
    Localization::Instance().SetLanguage(std::string(Localization::kEnglish));
    WriteKit(MakeKit());
    BuildBoardScreen(engine->Screen());
    Step(3);
    Localization::Instance().SetLanguage(std::string(Localization::kIndonesian));
  }
  // The localization instance outlives the test. The language goes back to English and an empty
  // table replaces the loaded one, so later tests see captions as they are written.
  void TearDown() override {
    Localization::Instance().SetLanguage(std::string(Localization::kEnglish));
    ASSERT_TRUE(Localization::Instance().LoadText("{}", "test"));
  }
  // Uses EXPECT because ASSERT can only leave a function that returns void. A missing node or
  // label therefore yields a marker text that matches no expected caption, and the remaining cases
  // still run.
  std::string Shown(const std::string& path) {
    Node* node = engine->Screen().Find(path);
    EXPECT_NE(node, nullptr) << path;
    const TextLabel* label = node ? node->Get<TextLabel>() : nullptr;
    return label ? label->Shown() : "<no label>";
  }
};

TEST_F(BoardScreenInIndonesian, CaptionsThatAreTermsReadTheTranslationAndTheOthersStayAsTheyAre) {
  const std::string dialog = "KitDialog/Panel/Inner/";
  const std::string row = dialog + "UserList/Content/DefaultKit/";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"TopBar/btnKits/Label", "KIT"},
      {dialog + "btnUserKits/Label", "KIT SAYA"},
      {row + "Use/Label", "PAKAI"},
      {row + "Share/Label", "BAGIKAN"},
      {row + "Delete/Label", "HAPUS"},
      // No term: as written.
      {"TopBar/btnEdit/Label", "EDIT"},
      {"TopBar/btnRecord/Label", "REC"},
      {dialog + "btnServerKits/Label", "SERVER KITS"},
  };
  for (const auto& [path, shown] : cases) EXPECT_EQ(Shown(path), shown) << path;

  // Data is never a caption: a kit named like a term keeps its name.
  auto* title = engine->Screen().Find(row + "Title")->Get<TextLabel>();
  title->text = "Share";
  EXPECT_EQ(title->Shown(), "Share");
  // A caption a controller changes follows too.
  auto* use = engine->Screen().Find(row + "Use/Label")->Get<TextLabel>();
  // This caption has no term and is shown as it stands, while USE below has one. The label keeps
  // the text as written and looks up the translation when it is read, which is why switching to
  // English at the end gives USE back without setting it again.
  use->text = "IN USE";
  EXPECT_EQ(use->Shown(), "IN USE");
  use->text = "USE";
  EXPECT_EQ(use->Shown(), "PAKAI");
  Localization::Instance().SetLanguage(std::string(Localization::kEnglish));
  EXPECT_EQ(use->Shown(), "USE");
}

TEST_F(BoardScreen, KeysPlayThePadsOfTheShownGroup) {
  bridge->Clear();
  // Both keys stay down across the change of group below. Key 1 strikes a0 and g strikes c4; c4 is
  // a loop pad and goes out as PlayLoop, which leaves exactly one Play call.
  KeyInput::Instance().KeyDown("1");
  KeyInput::Instance().KeyDown("g");
  DrumItem& a0 = PadOf("pads_1_a0");
  EXPECT_TRUE(a0.GetNode().Get<Animator>()->GetBool("Touch"));
  ASSERT_EQ(bridge->CallsOf("Play").size(), 1u);
  EXPECT_EQ(std::get<std::string>(bridge->CallsOf("Play")[0].args[0]), "pads_1_a0");
  EXPECT_EQ(bridge->CallsOf("PlayLoop").size(), 1u);  // c4 loops

  // Tab shows group 2; the held key still lets go of the pad it pressed.
  KeyInput::Instance().KeyDown("Tab");
  KeyInput::Instance().KeyUp("Tab");
  EXPECT_EQ(board->groupActive, 2);
  KeyInput::Instance().KeyUp("1");
  EXPECT_FALSE(a0.GetNode().Get<Animator>()->GetBool("Touch"));
  KeyInput::Instance().KeyUp("g");
  KeyInput::Instance().KeyDown("w");
  KeyInput::Instance().KeyUp("w");
  EXPECT_EQ(std::get<std::string>(bridge->CallsOf("Play").back().args[0]), "pads_2_b1");

  Node* help = engine->Screen().FindChild("HelpKeys");
  EXPECT_FALSE(help->IsActiveSelf());
  KeyInput::Instance().KeyDown("F1");
  KeyInput::Instance().KeyUp("F1");
  EXPECT_TRUE(help->IsActiveSelf());
}

// REC, PLAY and STOP have keys of their own, shown in the key map.
TEST_F(BoardScreen, TransportKeysRecordAndStopAndAreInTheKeyMap) {
  auto press = [](const char* key) {
    KeyInput::Instance().KeyDown(key);
    KeyInput::Instance().KeyUp(key);
  };
  press("F5");
  EXPECT_TRUE(board->recordController.Get()->IsTakeRunning());
  Step();
  press("1");
  press("Space");
  EXPECT_FALSE(board->recordController.Get()->IsTakeRunning());
  EXPECT_TRUE(Files::IsFile(dataDir + "/UserRecord/UserRecord_1.txt"));
  std::string shown;
  // A std::function, because the lambda has to call itself for the children. Each label ends with
  // a line break, so a phrase searched for below must lie within one label and cannot be pieced
  // together from two.
  std::function<void(Node&)> read = [&](Node& node) {
    if (auto* label = node.Get<TextLabel>()) shown += label->text + "\n";
    for (Node* child : node.Children()) read(*child);
  };
  read(*engine->Screen().FindChild("HelpKeys"));
  EXPECT_NE(shown.find("F5 record"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Space stop"), std::string::npos) << shown;
}

// Ctrl+Z takes the kit's last change back, Ctrl+Shift+Z and Ctrl+Y make it
// again; with Alt held the chord is the window manager's.
TEST_F(BoardScreen, UndoKeysTakeTheKitsLastChangeBackAndMakeItAgain) {
  ASSERT_TRUE(KitHistory::Current().SetScratchFolder((root / "undo").string()));
  ItemKit* kit = engine->Screen().FindChild("Controllers")->Get<KitController>()->GetKitInUse();
  ASSERT_NE(kit, nullptr);
  std::optional<JsonData> document = kit->GetDataKitJson();
  ASSERT_TRUE(document);
  const std::string original = PadOf("pads_1_a0").text();
  // The label lives in two places: the saved kit document and the pad on screen. The test changes
  // both, and after each chord checks that both moved together.
  JsonDataExt::GetPad(*document, "a0", "pads_1")->text = "Changed";
  ASSERT_TRUE(kit->SaveKitJson(document));
  PadOf("pads_1_a0").SetText("Changed");
  // The rows build on each other and must keep their order; a null label stands for the original
  // text, known only at run time. From Changed, the Alt chord does nothing, Ctrl+Z restores the
  // original, Ctrl+Shift+Z brings Changed back, Ctrl+Z undoes it again and Ctrl+Y redoes it. The
  // last row shows that z without Ctrl undoes nothing.
  const struct {
    std::vector<const char*> chord;
    const char* label;
  } steps[] = {{{"Left Ctrl", "Left Alt", "z"}, "Changed"},
               {{"Left Ctrl", "z"}, nullptr},
               {{"Right Ctrl", "Left Shift", "z"}, "Changed"},
               {{"Left Ctrl", "z"}, nullptr},
               {{"Left Ctrl", "y"}, "Changed"},
               {{"z"}, "Changed"}};
  for (const auto& step : steps) {
    // Modifiers go down first, so they are held when the letter arrives. Release runs backwards,
    // letter first, and leaves no key held for the next row.
    for (const char* key : step.chord) KeyInput::Instance().KeyDown(key);
    for (auto key = step.chord.rbegin(); key != step.chord.rend(); ++key) KeyInput::Instance().KeyUp(*key);
    const std::string expected = step.label ? step.label : original;
    EXPECT_EQ(PadOf("pads_1_a0").text(), expected) << step.chord.size() << " keys ending " << step.chord.back();
    EXPECT_EQ(JsonDataExt::GetPad(*kit->GetDataKitJson(), "a0", "pads_1")->text, expected);
  }
  ASSERT_TRUE(KitHistory::Current().SetScratchFolder(""));
}

// Ctrl+Z, Alt+1 and their like are commands: no pad sounds, no transport.
TEST_F(BoardScreen, PadKeysNeverSwallowACtrlOrAltChord) {
  bridge->Clear();
  for (const char* modifier : {"Left Ctrl", "Right Ctrl", "Left Alt", "Right Alt"}) {
    KeyInput::Instance().KeyDown(modifier);
    for (const char* key : {"1", "a", "g", "F5", "Tab"}) {
      KeyInput::Instance().KeyDown(key);
      KeyInput::Instance().KeyUp(key);
    }
    KeyInput::Instance().KeyUp(modifier);
  }
  EXPECT_TRUE(bridge->CallsOf("Play").empty());
  EXPECT_TRUE(bridge->CallsOf("PlayLoop").empty());
  EXPECT_FALSE(board->recordController.Get()->IsTakeRunning());
  EXPECT_EQ(board->groupActive, 1);
  // With the modifiers released the same key must sound again. This shows that no modifier is left
  // stuck, and that the silence above came from the chords and not from a dead keyboard.
  KeyInput::Instance().KeyDown("1");
  KeyInput::Instance().KeyUp("1");
  EXPECT_EQ(bridge->CallsOf("Play").size(), 1u);
}

// A recorded Play call carries the pad's id, the gain and the arrival time, in that order. A
// missing argument or one of another type throws, which fails the test instead of reading a wrong
// value.
float GainOf(const BridgeCall& call) { return std::get<float>(call.args.at(1)); }
std::int64_t ArrivalOf(const BridgeCall& call) { return std::get<std::int64_t>(call.args.at(2)); }

TEST_F(BoardScreen, AShiftedKeyStrikesSoft) {
  bridge->Clear();
  KeyInput::Instance().KeyDown("1");
  KeyInput::Instance().KeyUp("1");
  KeyInput::Instance().KeyDown("Left Shift");
  KeyInput::Instance().KeyDown("1");
  KeyInput::Instance().KeyUp("1");
  KeyInput::Instance().KeyUp("Left Shift");
  KeyInput::Instance().KeyDown("Right Shift");
  KeyInput::Instance().KeyDown("1");
  KeyInput::Instance().KeyUp("1");
  KeyInput::Instance().KeyUp("Right Shift");
  const auto plays = bridge->CallsOf("Play");
  ASSERT_EQ(plays.size(), 3u);
  EXPECT_FLOAT_EQ(GainOf(plays[0]), PadOf("pads_1_a0").GetVolume()) << "a key strikes at full strength";
  EXPECT_FLOAT_EQ(GainOf(plays[1]), GainOf(plays[0]) * 0.5f);
  EXPECT_FLOAT_EQ(GainOf(plays[2]), GainOf(plays[0]) * 0.5f);
}

class BoardPress : public BoardScreen {
 protected:
  // The base set-up comes first because it builds the board. The box is measured only after the
  // slide has ended, since a rectangle taken while the pads move would send the presses to the
  // wrong place.
  void SetUp() override {
    BoardScreen::SetUp();
    Step(10);  // the group slides in
    box = RectTransform::CanvasRectOf(PadOf("pads_1_b1").GetNode());
    bridge->Clear();
  }
  // The gain of a press at fraction of the pad's box.
  float GainAt(Vec2 fraction, float pressure = 0) {
    bridge->Clear();
    const Vec2 point{box.x + fraction.x * box.width, box.y + fraction.y * box.height};
    ui.PointerDown(1, point, pressure);
    ui.PointerUp(1, point);
    Step(10);  // the pad's touch light fades before the next press
    const auto plays = bridge->CallsOf("Play");
    EXPECT_EQ(plays.size(), 1u);
    return plays.empty() ? 0.0f : GainOf(plays[0]);
  }

  // Built together with the fixture, before SetUp runs, so the base class must already have its
  // engine when it is constructed.
  UiInput ui{*engine};
  CanvasRect box;
};

TEST_F(BoardPress, APressIsAsStrongAsWhereItLandsAndHowFirmly) {
  const float full = PadOf("pads_1_b1").GetVolume();
  EXPECT_FLOAT_EQ(GainAt({0.5f, 0.5f}), full);
  EXPECT_NEAR(GainAt({0.05f, 0.5f}), full * StrikeStrength::FromPosition({0.05f, 0.5f}), 1e-6);
  // In decibels: below -11 dB the gain is less than about 0.28 of full, so a press near the edge
  // is clearly softer and not just slightly different.
  EXPECT_LT(20 * std::log10(GainAt({0.05f, 0.5f}) / full), -11);
  EXPECT_NEAR(GainAt({0.5f, 0.5f}, 0.5f), full * StrikeStrength::FromPressure(0.5f), 1e-6);
  EXPECT_FLOAT_EQ(PadOf("pads_1_b1").volume, 80.0f) << "the pad's own volume is untouched";
}

TEST_F(BoardPress, WithTheSettingOffEveryPressIsFull) {
  // The setting is changed on a running board and counts from the next press, with nothing
  // rebuilt. Turning it on again at the end shows that the softening returns.
  store->SetInt("TouchStrength", 0);
  const float full = PadOf("pads_1_b1").GetVolume();
  EXPECT_FLOAT_EQ(GainAt({0.5f, 0.5f}), full);
  EXPECT_FLOAT_EQ(GainAt({0.05f, 0.5f}), full);
  EXPECT_FLOAT_EQ(GainAt({0.5f, 0.5f}, 0.25f), full);
  store->SetInt("TouchStrength", 1);
  EXPECT_LT(GainAt({0.05f, 0.5f}), full);
}

TEST_F(BoardPress, APressSoundsAfterItsArrivalOrElseNow) {
  Mixer mixer;
  // The clock stands still at a value far from the 1'234 given to the first press, so the two
  // sources cannot be confused. The second press has no time of its own and the third call
  // bypasses pointer input altogether; both must take the mixer's clock.
  std::int64_t now = 5'000'000;
  mixer.SetClock([&now] { return now; });
  Mixer::SetCurrent(&mixer);
  ui.PointerDown(1, box.Center(), 0, 1'234);
  ui.PointerUp(1, box.Center());
  ui.PointerDown(1, box.Center());
  ui.PointerUp(1, box.Center());
  PadOf("pads_1_b1").OnPointerDown();
  // The mixer lives on this test's stack, so it is unset before it goes away, and before the
  // ASSERT below, which could leave the test early.
  Mixer::SetCurrent(nullptr);
  const auto plays = bridge->CallsOf("Play");
  ASSERT_EQ(plays.size(), 3u);
  EXPECT_EQ(ArrivalOf(plays[0]), 1'234);
  EXPECT_EQ(ArrivalOf(plays[1]), now);
  EXPECT_EQ(ArrivalOf(plays[2]), now);
}

}  // namespace
}  // namespace dp
