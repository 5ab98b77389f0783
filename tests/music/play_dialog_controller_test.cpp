/*
 * Checks the dialog that holds the song, recording and MIDI tabs, together with its promotion
 * button. Build puts together a node tree by hand and wires it into the dialog controller; the
 * tests then open, switch and close the dialog and look at which nodes are active, how the tab
 * buttons are tinted and which banner calls reached the bridge. A busy MIDI tab blocks both
 * switching and closing. Promotion records arrive through a callback and are picked up at the next
 * opening or tab switch, so a record has to be delivered before that step.
 */
#include "music/play_dialog_controller.h"

#include <gtest/gtest.h>

#include "music/tab_midi_controller.h"
#include "music/tab_songs_controller.h"
#include "music_fixture.h"
#include "recording/tab_record_controller.h"
#include "services/image/image.h"
#include "services/ui/animator.h"

namespace dp {
namespace {

class PlayDialog : public MusicTest {
 protected:
  // Has to run before anything else in a test, since the pointers below stay null until then.
  void Build() {
    StartBoard();
    dialogNode = &engine->Screen().AddChild("PlayDialog");
    // The dialog starts hidden, so the test can see that Open is what turns it on.
    dialogNode->SetActive(false);
    animator = &dialogNode->Add<Animator>();
    dialog = &dialogNode->Add<PlayDialogController>();
    Node& strip = dialogNode->AddChild("TAB left");
    // Each tab button gets an "Image" child because the selection tint goes on that child, where
    // TabTint reads it, and not on the button node.
    for (auto [name, handle] :
         {std::pair{"Songs", &dialog->btnTabSongs}, std::pair{"Recorded", &dialog->btnTabRecorded},
          std::pair{"Midi", &dialog->btnTabMidi}}) {
      Node& button = strip.AddChild(name);
      button.Add<Button>();
      button.AddChild("Image").Add<ImageView>();
      *handle = &button;
    }
    Node& songNode = dialogNode->AddChild("Song");
    songs = &songNode.Add<TabSongsController>();
    Node& recordNode = dialogNode->AddChild("Recorded");
    records = &recordNode.Add<TabRecordController>();
    // The recording and MIDI tabs begin hidden and the song tab visible, which matches the tab
    // that Open selects.
    recordNode.SetActive(false);
    Node& midiNode = dialogNode->AddChild("Midi");
    midi = &midiNode.Add<TabMidiController>();
    midiNode.SetActive(false);
    importButton = &dialogNode->AddChild("btnOpenSongLocal");
    promo = &dialogNode->AddChild("Promo");
    promo->Add<ImageView>();
    promo->Add<Button>();
    promo->AddChild("Text").Add<TextLabel>();
    dialog->tabSongsController = songs;
    dialog->tabRecordController = records;
    dialog->tabMidiController = midi;
    dialog->btnOpenSongLocal = importButton;
    dialog->objPromo = promo;
    dialog->storeDetailsPrefix = "https://store.example/details?id=";
  }
  Color TabTint(const char* name) {
    return dialogNode->Find(std::string("TAB left/") + name + "/Image")->Get<ImageView>()->color;
  }
  // Writes a real 4 by 4 picture and hands over a record that points to it. A failed ASSERT leaves
  // only this helper, not the calling test, so a later check would then fail as well.
  void Deliver(const std::string& com) {
    const std::string image = (root / "promo.png").string();
    ASSERT_TRUE(Files::WriteBytes(image, *EncodePng(Image::Blank(4, 4, {1, 1, 1, 1}))));
    ApiAds::cusBanner(CustomBanner{"1", com, "Try this", "", image});
  }

  Node* dialogNode = nullptr;
  Animator* animator = nullptr;
  PlayDialogController* dialog = nullptr;
  TabSongsController* songs = nullptr;
  TabRecordController* records = nullptr;
  TabMidiController* midi = nullptr;
  Node* importButton = nullptr;
  Node* promo = nullptr;
};

const Color kSelected = Color::FromBytes(0x8C, 0x88, 0x88);
const Color kWhite{1, 1, 1, 1};

TEST_F(PlayDialog, TabsShowOneAtATimeAndOpeningShowsSongs) {
  Build();
  // Forgets the calls made while the board started, so the HideBanner count below covers this
  // dialog alone.
  bridge->Clear();
  dialog->Open();
  EXPECT_TRUE(dialogNode->IsActiveSelf());
  EXPECT_TRUE(dialog->isShow);
  EXPECT_EQ(bridge->CallsOf("HideBanner").size(), 1u);
  struct Case {
    const char* tab;
    OpenTab open;
    const char* button;
  };
  // Open has already selected the songs, so the list begins with Recorded and each round is a real
  // change. The tab is called "Song" but its button "Songs", which is why the table keeps both
  // names.
  for (const Case& c : std::vector<Case>{{"Recorded", OpenTab::Recorded, "Recorded"},
                                         {"Midi", OpenTab::Midi, "Midi"},
                                         {"Song", OpenTab::Song, "Songs"}}) {
    dialog->ShowTab(c.tab);
    EXPECT_EQ(dialog->openTab, c.open) << c.tab;
    EXPECT_EQ(songs->GetNode().IsActiveSelf(), c.open == OpenTab::Song) << c.tab;
    EXPECT_EQ(records->GetNode().IsActiveSelf(), c.open == OpenTab::Recorded) << c.tab;
    EXPECT_EQ(midi->GetNode().IsActiveSelf(), c.open == OpenTab::Midi) << c.tab;
    EXPECT_EQ(importButton->IsActiveSelf(), c.open == OpenTab::Song) << c.tab;
    for (const char* name : {"Songs", "Recorded", "Midi"})
      EXPECT_EQ(TabTint(name), std::string(name) == c.button ? kSelected : kWhite) << c.tab << " " << name;
  }
  // The loop ended on Song, and an unknown tab name must end there too.
  dialog->ShowTab("Other");
  EXPECT_EQ(dialog->openTab, OpenTab::Song);

  dialog->ShowTab("Midi");
  dialog->Open();  // already open: nothing
  EXPECT_EQ(dialog->openTab, OpenTab::Midi);
  EXPECT_EQ(bridge->CallsOf("HideBanner").size(), 1u);

  dialog->Close();
  EXPECT_FALSE(dialog->isShow);
  EXPECT_EQ(bridge->CallsOf("ShowBanner").size(), 1u);
  // Closing has two steps: Close clears isShow and brings the banner back, and the node is
  // switched off once OnCloseComplete is called.
  dialog->OnCloseComplete();
  EXPECT_FALSE(dialogNode->IsActiveSelf());
  // The dialog was closed on the MIDI tab, so this shows that reopening returns to the songs and
  // does not remember the last tab.
  dialog->Open();
  EXPECT_EQ(dialog->openTab, OpenTab::Song);
}

TEST_F(PlayDialog, ABusyMidiTabHoldsTheDialog) {
  Build();
  dialog->Open();
  bridge->Clear();  // only the toasts from here on
  dialog->ShowTab("Midi");
  // Set by hand in place of a running download.
  midi->isBusy = true;
  dialog->ShowTab("Song");
  EXPECT_EQ(dialog->openTab, OpenTab::Midi);
  dialog->Close();
  EXPECT_TRUE(dialog->isShow);
  // One message for the refused tab switch and one for the refused Close.
  EXPECT_EQ(Toasts(), (std::vector<std::string>{"Please wait", "Please wait"}));
  midi->isBusy = false;
  dialog->Close();
  EXPECT_FALSE(dialog->isShow);
}

TEST_F(PlayDialog, ThePromotionShowsOnceAndOpensItsAddress) {
  Build();
  // The mixed case is deliberate: the scheme must be recognised in capitals, and the address must
  // be opened exactly as it was delivered.
  Deliver("HTTPS://Promo.example/App");
  dialog->Open();
  EXPECT_TRUE(promo->IsActiveSelf());
  EXPECT_EQ(promo->FindChild("Text")->Get<TextLabel>()->text, "Try this");
  EXPECT_NE(promo->Get<ImageView>()->image, nullptr);
  Click(*promo);
  EXPECT_EQ(opened, std::vector<std::string>{"HTTPS://Promo.example/App"});
  // The record was handed out once: the next switch hides the button.
  dialog->ShowTab("Recorded");
  EXPECT_FALSE(promo->IsActiveSelf());

  // This value is a plain id with no web scheme, so the address opened is storeDetailsPrefix
  // followed by the id.
  Deliver("com.example.app");
  dialog->ShowTab("Song");
  Click(*promo);
  EXPECT_EQ(opened.back(), "https://store.example/details?id=com.example.app");

  // A record whose picture does not load hides the button.
  ApiAds::cusBanner(CustomBanner{"2", "com.x", "T", "", (root / "none.png").string()});
  // The button was visible after the previous switch, so the check below proves that this record
  // hid it.
  dialog->ShowTab("Song");
  EXPECT_FALSE(promo->IsActiveSelf());
}

}  // namespace
}  // namespace dp
