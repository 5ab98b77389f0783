/*
 * Drives the kit dialog, its promotion and tutorial, and the kit edit panel through a headless
 * board screen, checking both what the nodes show and what ends up in the store and on disk. Tests
 * on the plain shell fixture cover the dialog itself. Those on the derived fixture first create a
 * user kit through the name popup and wait until the board has loaded it. Actions go through
 * controller methods or button clicks, and frames are then stepped wherever an animation or a
 * delayed result has to finish before the checks. Clearing the bridge just before an action limits
 * the later toast and ad checks to that action.
 */
#include "kits/kit_dialog_controller.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kits/list_kit_user.h"
#include "kits/packaged_folder.h"
#include "kits/panel_edit_kit_controller.h"
#include "services/device/scripted_file_picker.h"
#include "services/image/image.h"
#include "services/ui/text_input.h"
#include "services/web/web_client.h"
#include "shell_fixture.h"

namespace dp {
namespace {

using KitDialog = ShellTest;

Node* Bubble(KitDialogController& dialog, const char* name) { return dialog.InfoKitParent->FindDescendant(name); }

// Results stand in bubble order, so {false, false, true, false} means that the third bubble alone
// is showing. All four names must exist below InfoKitParent, because each lookup is dereferenced
// at once.
std::vector<bool> Bubbles(KitDialogController& dialog) {
  std::vector<bool> shown;
  for (const char* name : {"Balao1", "Balao2", "Balao3", "Balao4"})
    shown.push_back(Bubble(dialog, name)->IsActiveSelf());
  return shown;
}

TEST_F(KitDialog, TheTutorialShowsFourBubblesOnceThenThePromotion) {
  ApiAds::cusBanner(CustomBanner{"1", "com.example.game", "Play Example", "", (root / "promo.png").string()});
  // The width of 8 is what the last check looks for, to prove that this very file became the
  // promotion's picture. The file is written before the dialog is first opened.
  auto png = EncodePng(Image::Blank(8, 4, Color::FromBytes(10, 200, 10)));
  ASSERT_TRUE(png);
  ASSERT_TRUE(Files::WriteBytes((root / "promo.png").string(), *png));
  Node* promo = kitDialog->objPromo.Get();

  dialogs->ShowKitDialog(true);
  Settle();
  EXPECT_TRUE(kitDialog->InfoKitParent->IsActiveSelf());
  EXPECT_EQ(Bubbles(*kitDialog), (std::vector<bool>{true, false, false, false}));
  EXPECT_FALSE(promo->IsActiveSelf());  // left as it was during the tutorial
  // Each tap moves one bubble on, so two taps lead from bubble 1 to bubble 3.
  kitDialog->OnClickTutorInfo();
  kitDialog->OnClickTutorInfo();
  EXPECT_EQ(Bubbles(*kitDialog), (std::vector<bool>{false, false, true, false}));

  // Closed before the end: the next open starts at bubble 1 again.
  dialogs->ShowKitDialog(false);
  Settle();
  dialogs->ShowKitDialog(true);
  Settle();
  EXPECT_EQ(Bubbles(*kitDialog), (std::vector<bool>{true, false, false, false}));
  for (int tap = 0; tap < 3; ++tap) kitDialog->OnClickTutorInfo();
  EXPECT_EQ(Bubbles(*kitDialog), (std::vector<bool>{false, false, false, true}));
  // Reaching the last bubble does not count as finishing: the key is stored by the fourth tap,
  // which also hides the tutorial.
  EXPECT_FALSE(store->Has("TutorInfosKit"));
  kitDialog->OnClickTutorInfo();
  EXPECT_FALSE(kitDialog->InfoKitParent->IsActiveSelf());
  EXPECT_EQ(store->GetInt("TutorInfosKit"), 1);

  dialogs->ShowKitDialog(false);
  Settle();
  dialogs->ShowKitDialog(true);
  Settle();
  EXPECT_FALSE(kitDialog->InfoKitParent->IsActiveSelf());
  ASSERT_TRUE(promo->IsActiveSelf());
  EXPECT_EQ(promo->FindDescendant("Title")->Get<TextLabel>()->text, "Play Example");
  ASSERT_NE(promo->Get<ImageView>()->image, nullptr);
  EXPECT_EQ(promo->Get<ImageView>()->image->width, 8);
}

TEST_F(KitDialog, APromotionOpensAStorePageOrItsOwnAddress) {
  struct Case {
    std::string com;
    std::string opened;
  };
  // A bare package name gets the store prefix, while a value with a web scheme is opened
  // unchanged. The upper-case HTTPS row pins that the scheme is recognised whatever its case.
  const Case cases[] = {
      {"com.example.game", KitDialogController::storeDetailsPrefix + "com.example.game"},
      {"HTTPS://example.com/Game", "HTTPS://example.com/Game"},
      {"http://example.com/a", "http://example.com/a"},
  };
  for (const Case& c : cases) {
    // The list gathers addresses across rounds, and the check wants exactly one entry, so the
    // previous round's address has to go first.
    opened.clear();
    kitDialog->customBanner = CustomBanner{"1", c.com, "t", "", "x.png"};
    kitDialog->OnClickPromo();
    EXPECT_EQ(opened, std::vector<std::string>{c.opened}) << c.com;
  }
}

TEST_F(KitDialog, ItAlwaysOpensOnTheUserTabAndOpeningItAgainChangesNothing) {
  dialogs->ShowKitDialog(true);
  Settle();
  // Moves both the tab and the tutorial off their starting state, so that a second Open which
  // reset either of them would show up below.
  kitDialog->OnClickListKits();
  kitDialog->OnClickTutorInfo();
  const int step = kitDialog->tutorIndex;
  kitDialog->Open();
  EXPECT_EQ(kitDialog->tutorIndex, step);
  EXPECT_FALSE(kits->scrollUserKit->IsActiveSelf());
  dialogs->ShowKitDialog(false);
  Settle();
  EXPECT_FALSE(kitDialog->GetNode().IsActiveSelf());
  dialogs->ShowKitDialog(true);
  // No frames are stepped after this reopening: the user tab must already be chosen when the show
  // call returns.
  EXPECT_TRUE(kits->scrollUserKit->IsActiveSelf());
  EXPECT_FALSE(kits->scrollKitList->IsActiveSelf());
  EXPECT_TRUE(kits->btnNewKit->IsActiveSelf());
}

TEST_F(KitDialog, ImportAsksThePickerForAKitArchive) {
  auto picker = std::make_shared<ScriptedFilePicker>();
  FilePicker::SetCurrent(picker);
  bridge->Clear();
  kitDialog->LoadKitFromDevice();
  EXPECT_EQ(picker->Requests(), std::vector<std::string>{"zip h2drumkit xml sfz tgz gz"});
  EXPECT_TRUE(Toasts().empty());
  // The current picker is set through a static call and would otherwise outlast this test.
  FilePicker::SetCurrent(nullptr);
}

// A user kit made through the name popup, active on the board.
class KitEditing : public ShellTest {
 protected:
  // The packaged folder and the allowed web roots are set before the base SetUp builds the screen,
  // so the kit template can be found from the start. A failed ASSERT here makes GoogleTest skip
  // the test body, though TearDown still runs.
  void SetUp() override {
    const std::string content = (root / "content").string();
    std::filesystem::create_directories(content);
    ASSERT_TRUE(Files::WriteText(content + "/kit.txt", MakeKit().ToJson()));
    ASSERT_TRUE(Files::WriteText(content + "/silent.wav", "RIFF-silent"));
    PackagedFolder::SetPath(content);
    WebClient::Instance().SetAllowedRoots({content, dataDir});
    ShellTest::SetUp();
    dialogs->ShowKitDialog(true);
    dialogs->ShowInputNewNameKit();
    newKit->FindDescendant("InputField")->Get<TextInput>()->SetText("Mine");
    newKit->FindDescendant("btnCreate")->Get<Button>()->Click();
    // The template comes from the packaged folder through a web request.
    for (int frame = 0; frame < 5000 && (kits->KitActiveID != "UserKit_1" || board->IsBuilding()); ++frame) Step(1);
    Step(3);
    // The wait above gives up after 5000 frames, so a template that never arrives fails here
    // instead of hanging the run.
    ASSERT_EQ(kits->KitActiveID, "UserKit_1");
    panel = engine->Screen().FindChild("PanelEditKit")->Get<PanelEditKitController>();
    picker = std::make_shared<ScriptedFilePicker>();
    FilePicker::SetCurrent(picker);
  }
  void TearDown() override {
    FilePicker::SetCurrent(nullptr);
    ShellTest::TearDown();
  }
  // Reads the disk anew on each call, and gives an empty string when the document cannot be read.
  std::string Document() const {
    auto text = Files::ReadText(dataDir + "/UserKit_1/kit.txt");
    return text ? *text : "";
  }

  PanelEditKitController* panel = nullptr;
  std::shared_ptr<ScriptedFilePicker> picker;
};

TEST_F(KitEditing, DeletingAsksFirstAndKeepsTheKitOnKeep) {
  // Makes the default kit active first, so the kit being deleted is not the one on the board.
  kits->OnClickUse("DefaultKit");
  Step(3);
  Node* row = kits->contentKitUser->FindChild("UserKit_1");
  row->FindChild("Delete")->Get<Button>()->Click();
  Node* confirm = kitDialog->objConfirmDelete.Get();
  ASSERT_TRUE(confirm->IsActiveSelf());
  EXPECT_EQ(confirm->FindDescendant("Message")->Get<TextLabel>()->text, "Delete the kit \"Mine\" and all its sounds?");
  confirm->FindDescendant("btnCancelDelete")->Get<Button>()->Click();
  EXPECT_TRUE(std::filesystem::exists(dataDir + "/UserKit_1/kit.txt"));
  EXPECT_TRUE(kits->GetKitFromID("UserKit_1"));

  row->FindChild("Delete")->Get<Button>()->Click();
  confirm->FindDescendant("btnConfirmDelete")->Get<Button>()->Click();
  Step(1);
  EXPECT_FALSE(kits->GetKitFromID("UserKit_1"));
  EXPECT_FALSE(std::filesystem::exists(dataDir + "/UserKit_1/kit.txt"));
  // With the last user kit gone, the key itself is removed rather than left holding an empty list.
  EXPECT_FALSE(store->Has("ListKitUser"));
}

TEST_F(KitEditing, ARenameWritesTheListAndTheDocumentAndReachesTheBoard) {
  board->OnClickEdit();
  ASSERT_TRUE(panel->isShow);
  EXPECT_TRUE(panel->inputKitName->IsInteractable());
  panel->inputKitName->SetText("Yours");
  bridge->Clear();
  panel->OnFinishEdit();
  EXPECT_FALSE(board->isEdit);
  EXPECT_FALSE(panel->isShow);
  EXPECT_EQ(bridge->CallsOf("ShowInterstitialAds").size(), 1u);
  auto list = ListKitUser::Parse(store->GetText("ListKitUser"));
  ASSERT_TRUE(list);
  ASSERT_EQ(list->kits.size(), 1u);
  EXPECT_EQ(list->kits[0].name, "Yours");
  auto document = JsonData::Parse(Document());
  ASSERT_TRUE(document);
  EXPECT_EQ(document->name, "Yours");
  EXPECT_EQ(kits->contentKitUser->FindChild("UserKit_1")->FindChild("Title")->Get<TextLabel>()->text, "Yours");
  EXPECT_EQ(engine->Screen().FindDescendant("lblKitName")->Get<TextLabel>()->text, "Yours");
}

// A disk that takes no more (a file size limit stands in for it): the list,
// the row and the board keep the name the kit's document has, and the user
// is told.
TEST_F(KitEditing, ARenameThatCannotReachTheDocumentKeepsTheNameEverywhere) {
  const std::string list = store->GetText("ListKitUser");
  const std::string before = Document();
  board->OnClickEdit();
  panel->inputKitName->SetText("Yours");
  bridge->Clear();
  rlimit kept{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &kept), 0);
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered, to 16 bytes, so the process may raise it again afterwards. A
  // write past it normally ends the process with SIGXFSZ; with that signal ignored the write fails
  // with an error instead, which is the case under test.
  rlimit full = kept;
  full.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
  panel->OnFinishEdit();
  ::setrlimit(RLIMIT_FSIZE, &kept);
  // Limit and signal handling apply to the whole process, so both are restored before any check
  // runs, the limit first while the signal is still ignored.
  std::signal(SIGXFSZ, previous);

  EXPECT_FALSE(board->isEdit);
  EXPECT_EQ(Document(), before);
  EXPECT_EQ(store->GetText("ListKitUser"), list);
  EXPECT_EQ(kits->GetKitFromID("UserKit_1")->nameKit, "Mine");
  EXPECT_EQ(kits->contentKitUser->FindChild("UserKit_1")->FindChild("Title")->Get<TextLabel>()->text, "Mine");
  EXPECT_EQ(panel->inputKitName->Text(), "Mine");
  EXPECT_EQ(Toasts(), std::vector<std::string>{"The kit cannot be saved"});
}

TEST_F(KitEditing, FinishingWithoutANewNameWritesNothingButStillEndsTheEdit) {
  const std::string list = store->GetText("ListKitUser");
  // The modification time would reveal a rewrite even if the content came out the same.
  const auto written = std::filesystem::last_write_time(dataDir + "/UserKit_1/kit.txt");
  board->OnClickEdit();
  bridge->Clear();
  panel->OnFinishEdit();
  EXPECT_FALSE(board->isEdit);
  EXPECT_EQ(bridge->CallsOf("ShowInterstitialAds").size(), 1u);
  EXPECT_EQ(store->GetText("ListKitUser"), list);
  EXPECT_EQ(std::filesystem::last_write_time(dataDir + "/UserKit_1/kit.txt"), written);
}

TEST_F(KitEditing, TheNumberBoxTwiceStoresZeroThenOneAndLeavesThePads) {
  board->OnClickEdit();
  Node& a0 = PadOf("pads_1_a0").GetNode();
  ASSERT_TRUE(a0.FindChild("number")->IsActiveSelf());
  panel->btnCekUseNumber->Click();
  // The fallback of 9 tells a missing key apart from a stored 0 or 1.
  EXPECT_EQ(store->GetInt("CekUseNumber", 9), 0);
  EXPECT_FALSE(a0.FindChild("number")->IsActiveSelf());
  // Despite their names, nocekSprite and cekSprite are compared as colours of the button's second
  // child.
  EXPECT_EQ(panel->btnCekUseNumber->GetNode().Child(1).Get<ImageView>()->color, panel->nocekSprite);
  panel->btnCekUseNumber->Click();
  EXPECT_EQ(store->GetInt("CekUseNumber", 9), 1);
  EXPECT_TRUE(a0.FindChild("number")->IsActiveSelf());
  EXPECT_EQ(panel->btnCekUseNumber->GetNode().Child(1).Get<ImageView>()->color, panel->cekSprite);

  panel->btnCekUseTouchAnim->Click();
  EXPECT_EQ(store->GetInt("CekUseTouchAnim", 9), 0);
  EXPECT_FALSE(PadOf("pads_2_c4").isAnimTouch);
}

TEST_F(KitEditing, APickedPictureBecomesTheIconAndAnythingElseIsRefused) {
  board->OnClickEdit();
  auto png = EncodePng(Image::Blank(16, 16, Color::FromBytes(200, 20, 20)));
  ASSERT_TRUE(png);
  ASSERT_TRUE(Files::WriteBytes((root / "red.png").string(), *png));
  panel->LoadIconKitFromFolder();
  // The picker holds the request until the test answers it; the frame stepped afterwards lets the
  // result take effect.
  picker->Answer((root / "red.png").string());
  Step(1);
  auto icon = LoadImageFile(dataDir + "/UserKit_1/icon.png");
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width, 16);
  ASSERT_NE(panel->iconKit->image, nullptr);
  EXPECT_EQ(panel->iconKit->image->width, 16);

  // A file that is no picture leaves the icon as it was.
  ASSERT_TRUE(Files::WriteText((root / "fake.png").string(), "not a picture"));
  panel->LoadIconKitFromFolder();
  picker->Answer((root / "fake.png").string());
  Step(1);
  icon = LoadImageFile(dataDir + "/UserKit_1/icon.png");
  ASSERT_TRUE(icon);
  // Still 16 wide, so the file on disk is the earlier picture: the .png ending alone did not get
  // the text file accepted.
  EXPECT_EQ(icon->width, 16);
}

TEST_F(KitEditing, TheDefaultKitKeepsItsNameAndIcon) {
  kits->OnClickUse("DefaultKit");
  Step(3);
  board->OnClickEdit();
  EXPECT_FALSE(panel->inputKitName->IsInteractable());
  bridge->Clear();
  panel->LoadIconKitFromFolder();
  EXPECT_EQ(Toasts(), std::vector<std::string>{"Cannot change icon default kit!"});
  // An idle picker shows that the refusal comes before any file is asked for.
  EXPECT_FALSE(picker->IsBusy());
}

}  // namespace
}  // namespace dp
