/*
 * Drives the shell's dialogs on the fixture's screen and checks what is open afterwards, what was
 * stored and which calls reached the platform bridge. The usual course is StartScreen for a new
 * screen, Settle to let animations finish, bridge->Clear, the action under test, and then the
 * checks. Clearing just before the action matters, because the bridge's recorded calls would
 * otherwise include those of the setup. Values in the store outlive StartScreen, which the
 * tutorial and launch count tests build on.
 */
#include "shell/dialog_controller.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "services/ui/slider.h"
#include "shell/pop_up_volume_controller.h"
#include "shell_fixture.h"

namespace dp {
namespace {

using Dialogs = ShellTest;

// The back key's cases in their order: each one wins over every case after it.
TEST_F(Dialogs, TheBackKeyActsOnTheFirstCaseThatApplies) {
  // The values index names, isOpen and open, so the four lists must keep one order. Nothing has a
  // name but no entry in the two function lists, so loops over those end at Play.
  enum Case { Volume, Menu, NewKit, Kits, Skin, Sound, EditItem, Play, Nothing };
  const char* names[] = {"volume",       "menu",     "new kit", "kits",   "skin picker",
                         "sound picker", "pad edit", "play",    "nothing"};
  std::vector<std::function<bool()>> isOpen = {
      [this] { return volume->isShow; },    [this] { return menu->isShow; }, [this] { return newKit->IsActiveSelf(); },
      [this] { return kitDialog->isShow; }, [this] { return skin.isShow; },  [this] { return sound.isShow; },
      [this] { return editItem.isShow; },   [this] { return play.isShow; },
  };
  // The pickers, the pad edit and the play dialog are opened by their isShow flag, the others
  // through their own calls.
  std::vector<std::function<void()>> open = {
      [this] { volume->Open(); },         [this] { menu->Open(); },       [this] { newKit->SetActive(true); },
      [this] { kitDialog->Open(); },      [this] { skin.isShow = true; }, [this] { sound.isShow = true; },
      [this] { editItem.isShow = true; }, [this] { play.isShow = true; },
  };
  for (int row = Volume; row <= Nothing; ++row) {
    StartScreen();
    // Opens the row's dialog and those after it, last one first. For Kits that is play, pad edit,
    // sound picker, skin picker, then kits; for Nothing the loop does not run.
    for (int later = Play; later >= row; --later) open[later]();
    Settle();
    bridge->Clear();
    PressBack();
    Settle();
    // One press closes one dialog: the row's own is shut while the later ones are still open.
    for (int other = row; other < Nothing; ++other) {
      EXPECT_EQ(isOpen[other](), other != row) << "back key with " << names[row] << " on top: " << names[other];
    }
    // Closing the play dialog brings the banner back, and exactly once.
    if (row == Play) {
      EXPECT_EQ(bridge->CallsOf("ShowBanner").size(), 1u);
    }
    if (row == Nothing) {
      EXPECT_TRUE(menu->isShow);
    }
  }
}

// In edit mode the back key closes the dialog on top as well; only with
// none open does it ask for the edit to be finished, and edit mode stays.
TEST_F(Dialogs, InEditModeTheBackKeyClosesTheTopDialogAndOnlyThenAsksToFinish) {
  struct Case {
    const char* what;
    std::function<void()> open;
    std::function<bool()> isOpen;
  };
  const Case cases[] = {
      {"skin picker", [this] { skin.isShow = true; }, [this] { return skin.isShow; }},
      {"sound picker", [this] { sound.isShow = true; }, [this] { return sound.isShow; }},
      {"pad edit", [this] { editItem.isShow = true; }, [this] { return editItem.isShow; }},
      {"new kit", [this] { newKit->SetActive(true); }, [this] { return newKit->IsActiveSelf(); }},
  };
  for (const Case& c : cases) {
    StartScreen();
    board->OnClickEdit();
    c.open();
    Settle();
    bridge->Clear();
    PressBack();
    Settle();
    EXPECT_FALSE(c.isOpen()) << c.what;
    // The press is used up by closing the dialog, so the reminder must not appear yet.
    EXPECT_TRUE(Toasts().empty()) << c.what;
    EXPECT_TRUE(board->isEdit) << c.what;
    // The next press finds nothing open.
    PressBack();
    Settle();
    EXPECT_EQ(Toasts(), std::vector<std::string>{"Finish Editing"}) << c.what;
    EXPECT_TRUE(board->isEdit) << c.what;
    // Outside edit mode the same press would open the menu.
    EXPECT_FALSE(menu->isShow) << c.what;
  }
}

TEST_F(Dialogs, TheBackKeyOpensTheMenuAndClosesItAgainEvenWhileItCloses) {
  PressBack();
  EXPECT_TRUE(menu->isShow);
  Settle();
  // isShow turns false at once, while the node is still animating.
  dialogs->ShowMenu(false);
  EXPECT_FALSE(menu->isShow);
  // Still in its closing animation: it counts as closed, so it opens again.
  PressBack();
  Step(1);
  EXPECT_TRUE(menu->isShow);
  Settle();
  // The interrupted closing must not switch the reopened menu's node off when the animations have
  // run out.
  EXPECT_TRUE(menu->GetNode().IsActiveSelf());
}

TEST_F(Dialogs, HoldingTheBackKeyForASecondActsFiveOrSixTimes) {
  // The capture has to exist before the press, or the first action would be missed.
  LogCapture log;
  BackKey::Press();
  // Fifty frames make up the second. EndFrame follows each step, so the key counts as held from
  // one frame to the next rather than newly pressed.
  for (int frame = 0; frame < 50; ++frame) {
    Step(1);
    BackKey::EndFrame();
  }
  BackKey::Release();
  int acts = 0;
  // The comparison adds 1 for a matching line and 0 for another.
  for (const LogLine& line : log.Lines()) acts += line.message == "On BackPressed";
  // Accepting 5 or 6 avoids pinning the exact frame in which the last repeat falls.
  EXPECT_GE(acts, 5);
  EXPECT_LE(acts, 6);
}

// Interstitials per opening, with an ad always ready unless the case says not.
TEST_F(Dialogs, InterstitialsArePacedByTheLaunchCount) {
  struct Case {
    const char* what;
    int launches;
    bool isReady;
    std::function<void(DialogController&)> action;
    int times;
    std::vector<bool> shown;  // per action
  };
  const auto openEditItem = [](DialogController& d) { d.ShowEditItemController(true); };
  const auto openSound = [](DialogController& d) { d.ShowChangeSoundKitDialog(true); };
  const auto closeSound = [](DialogController& d) { d.ShowChangeSoundKitDialog(false); };
  // At launch count 5 the pad edit shows an ad at openings 1 and 6, a cycle of five, and the sound
  // picker at 1 and 5, a cycle of four. At 4 neither does. Closing the sound picker shows one each
  // time at launch count 2 and none at 4.
  const Case cases[] = {
      {"pad edit at L 5", 5, true, openEditItem, 6, {true, false, false, false, false, true}},
      {"sound picker at L 5", 5, true, openSound, 5, {true, false, false, false, true}},
      {"pad edit at L 4", 4, true, openEditItem, 6, {false, false, false, false, false, false}},
      {"sound picker at L 4", 4, true, openSound, 5, {false, false, false, false, false}},
      {"closing the sound picker at L 4", 4, true, closeSound, 3, {false, false, false}},
      {"closing the sound picker at L 2", 2, true, closeSound, 3, {true, true, true}},
      {"pad edit at L 5 without a ready ad", 5, false, openEditItem, 2, {false, false}},
  };
  for (const Case& c : cases) {
    // Stored before StartScreen, so that the screen starts with this launch count.
    store->SetInt("AppShowGameOpen", c.launches);
    bridge->SetResult("InterstitialIsReady", c.isReady);
    StartScreen();
    std::vector<bool> shown;
    for (int i = 0; i < c.times; ++i) {
      // Cleared per action, so that an entry of shown speaks for that action alone.
      bridge->Clear();
      c.action(*dialogs);
      shown.push_back(!bridge->CallsOf("ShowInterstitialAds").empty());
    }
    EXPECT_EQ(shown, c.shown) << c.what;
  }
}

TEST_F(Dialogs, AnOpeningWithoutAReadyAdTriesAgainAtTheNextOpening) {
  store->SetInt("AppShowGameOpen", 5);
  StartScreen();
  bridge->SetResult("InterstitialIsReady", false);
  dialogs->ShowEditItemController(true);
  // The count moves only when an ad was shown. If it moved here, the next opening would fall into
  // the middle of the cycle and show nothing.
  EXPECT_EQ(dialogs->countInter, 0);
  bridge->SetResult("InterstitialIsReady", true);
  bridge->Clear();
  dialogs->ShowEditItemController(true);
  EXPECT_EQ(bridge->CallsOf("ShowInterstitialAds").size(), 1u);
  EXPECT_EQ(dialogs->countInter, 1);
  // After the sound picker's cycle, closing it shows one too.
  dialogs->ShowChangeSoundKitDialog(true);
  // Drops what the opening may have shown, so the single ad counted below belongs to the closing.
  bridge->Clear();
  dialogs->ShowChangeSoundKitDialog(false);
  EXPECT_EQ(bridge->CallsOf("ShowInterstitialAds").size(), 1u);
}

TEST_F(Dialogs, TheTutorialWalksSixBalloonsThenOnceMoreInEditModeAcrossTwoStarts) {
  // Which balloon shows: "Group/Balao" of the one shown, or "" when none.
  auto shownBalloon = [this]() -> std::string {
    // Names are joined with a space, so two balloons visible at once give a string that matches no
    // expected step.
    if (!tutorial->IsActiveSelf()) return "";
    std::string shown;
    for (const char* group : {"Group1", "Group2", "Group3"}) {
      Node* node = tutorial->FindChild(group);
      // A balloon may be active itself while its group is hidden, so the group is checked first.
      if (!node->IsActiveSelf()) continue;
      for (Node* balloon : node->Children()) {
        if (balloon->IsActiveSelf()) shown += std::string(shown.empty() ? "" : " ") + group + "/" + balloon->Name();
      }
    }
    return shown;
  };
  EXPECT_EQ(shownBalloon(), "Group2/Balao1");
  const std::vector<std::string> walk = {"Group2/Balao2", "Group2/Balao3", "Group1/Balao1",
                                         "Group1/Balao2", "Group1/Balao3", ""};
  // Balao1 of Group2 shows before the first click, so the six clicks end on the empty string: the
  // tutorial is closed and step 1 is stored.
  for (const std::string& next : walk) {
    dialogs->OnClickTutorialFirst();
    EXPECT_EQ(shownBalloon(), next);
  }
  EXPECT_EQ(store->GetInt("Tutorial_First"), 1);

  // The next start shows nothing until edit mode is switched on.
  StartScreen();
  EXPECT_EQ(shownBalloon(), "");
  board->OnClickEdit();
  EXPECT_EQ(shownBalloon(), "Group3/Balao1");
  dialogs->OnClickTutorialFirst();
  EXPECT_EQ(shownBalloon(), "");
  EXPECT_EQ(store->GetInt("Tutorial_First"), 2);
  // Done for good: edit mode again shows nothing and keeps the stored step.
  board->FinishEdit();
  // Repeated switching must neither bring a balloon back nor move the stored step past 2.
  for (int i = 0; i < 8; ++i) {
    board->OnClickEdit();
    board->FinishEdit();
  }
  EXPECT_EQ(shownBalloon(), "");
  EXPECT_EQ(store->GetInt("Tutorial_First"), 2);
}

TEST_F(Dialogs, TheKitDialogDoesNotOpenWhileRecordingOrPlaying) {
  struct Case {
    const char* what;
    std::function<void()> setUp;
    const char* toast;
  };
  const Case cases[] = {
      {"recording", [this] { recorder->isRecording = true; }, "Cannot open kit while recording."},
      {"playing a song", [this] { board->playing = Playing::Song; }, "Cannot open kit while playing song."},
  };
  for (const Case& c : cases) {
    StartScreen();
    // These are open beforehand to show that a refused kit dialog still closes the others.
    menu->Open();
    editItem.isShow = true;
    newKit->SetActive(true);
    c.setUp();
    bridge->Clear();
    dialogs->ShowKitDialog(true);
    Settle();
    EXPECT_EQ(Toasts(), std::vector<std::string>{c.toast}) << c.what;
    EXPECT_FALSE(kitDialog->isShow) << c.what;
    EXPECT_FALSE(menu->isShow) << c.what;
    EXPECT_FALSE(editItem.isShow) << c.what;
    EXPECT_FALSE(newKit->IsActiveSelf()) << c.what;
    EXPECT_FALSE(kitDialog->GetNode().IsActiveSelf()) << c.what;
    // Undone so that the next case is refused for its own reason, which its toast tells.
    recorder->isRecording = false;
    board->playing = Playing::None;
  }
}

TEST_F(Dialogs, VolumesAreStoredAndTheDrumVolumeReachesTheNextTouch) {
  dialogs->ShowSettingVolume(true);
  Settle();
  ASSERT_TRUE(volume->isShow);
  Node& panel = volume->GetNode();
  Slider* drums = panel.FindDescendant("VolumeDrum")->Get<Slider>();
  Slider* music = panel.FindDescendant("VolumeMusic")->Get<Slider>();
  // With nothing stored the volume starts at full.
  EXPECT_FLOAT_EQ(drums->Value(), 1.0f);
  drums->SetValue(0.25f);
  music->SetValue(0.5f);
  EXPECT_FLOAT_EQ(store->GetFloat("VolumeDrum"), 0.25f);
  EXPECT_FLOAT_EQ(store->GetFloat("VolumeMusic"), 0.5f);
  // Written through: a store opened on the file sees them.
  auto reopened = SettingsStore::Open((root / "settings.sqlite3").string());
  ASSERT_TRUE(reopened);
  EXPECT_FLOAT_EQ((*reopened)->GetFloat("VolumeDrum"), 0.25f);

  dialogs->ShowSettingVolume(false);
  Settle();
  bridge->Clear();
  PadOf("pads_1_a0").OnPointerDown();
  ASSERT_EQ(bridge->CallsOf("Play").size(), 1u);
  // The pad's 0.8 times the drum volume 0.25 gives 0.2. The music volume has no part in it; with
  // its 0.5 the result would be 0.1.
  EXPECT_FLOAT_EQ(std::get<float>(bridge->CallsOf("Play")[0].args.at(1)), 0.8f * 0.25f);

  // Opening again shows what is stored; in edit mode it does not open.
  dialogs->ShowSettingVolume(true);
  EXPECT_FLOAT_EQ(music->Value(), 0.5f);
  dialogs->ShowSettingVolume(false);
  Settle();
  board->OnClickEdit();
  bridge->Clear();
  dialogs->ShowSettingVolume(true);
  EXPECT_FALSE(volume->isShow);
  // A refused opening must not take the banner away either.
  EXPECT_TRUE(bridge->CallsOf("HideBanner").empty());
}

TEST_F(Dialogs, TheMenuShowsTheVersionAndExitAsksTheProgramToQuit) {
  DeviceFacts facts = Device::Instance().Facts();
  facts.appVersion = "2.3";
  // Set before the menu opens, since the label is checked after opening. The facts are copied and
  // put back whole, so the other fields keep their values.
  Device::Instance().SetFacts(facts);
  dialogs->ShowMenu(true);
  Settle();
  EXPECT_EQ(menu->txtVersion->text, "Version 2.3");
  // Device is one shared instance: the request is cleared first so that ExitApp must be its
  // source, and again at the end so that no later test sees it.
  Device::Instance().ClearQuitRequest();
  dialogs->ExitApp();
  EXPECT_TRUE(Device::Instance().IsQuitRequested());
  Device::Instance().ClearQuitRequest();
}

TEST_F(Dialogs, TheMakersPageFallsBackToItsWebAddress) {
  dialogs->OnFBClick();
  // The device opens web and store addresses only, so the app link fails.
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], dialogs->facebookWebPrefix + dialogs->facebookPageId);
}

TEST_F(Dialogs, ThePadVolumePopupShowsTheEditedPadsVolumeAndCountsAsOpenUntilItHides) {
  // The popup is put together by hand here, with a slider, an animator and the board's edit mode
  // that it reads.
  Node& node = engine->Screen().AddChild("PopUpVolume");
  auto& popup = node.Add<PopUpVolumeController>();
  Node& sliderNode = node.AddChild("Slider");
  popup.slideVolume = &sliderNode.Add<Slider>();
  popup.boardEditMode = &board->editMode;
  auto close = std::make_shared<AnimationClip>();
  close->AddTrack("", AnimatedProperty::Scale, {{0, 1}, {0.1, 0.5f}});
  // Closing is finished by this method at the end of the clip. Until the 0.1 second shrink has
  // run, isShow stays true.
  close->endMethod = "OnCloseComplete";
  node.Add<Animator>().MapTrigger("Close", close);
  node.SetActive(false);

  popup.Open();
  EXPECT_FALSE(popup.isShow) << "no pad is being edited";
  board->OnClickEdit();
  // In edit mode touching a pad selects it for editing, which gives the popup a pad to show.
  PadOf("pads_1_b2").OnPointerDown();
  popup.Open();
  ASSERT_TRUE(popup.isShow);
  EXPECT_FLOAT_EQ(popup.Volume(), 80);
  popup.Close();
  EXPECT_TRUE(popup.isShow);
  Settle();
  EXPECT_FALSE(popup.isShow);
  EXPECT_FALSE(node.IsActiveSelf());
}

}  // namespace
}  // namespace dp
