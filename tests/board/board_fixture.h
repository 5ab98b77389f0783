/*
 * Builds a working drum board without a window for the board's tests. BoardTest's constructor sets
 * up the state the whole process shares (data folder, device facts, bridge, preferences, master
 * volume) and then an engine; its destructor takes the engine down before what it relied on.
 * WriteKit puts a kit on disk, StartBoard builds the node tree, wires it by hand and runs the
 * first frames, and Step moves time on from there. PadOf, TakeLit and Toasts read what came of it.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "board/drum_item.h"
#include "board/drum_manager.h"
#include "board/id_pads.h"
#include "board/json_data.h"
#include "board/logic_drum_audio.h"
#include "board/native_audio_android.h"
#include "board/pad.h"
#include "kits/app_utils.h"
#include "kits/kit_controller.h"
#include "kits/panel_edit_kit_controller.h"
#include "music/midi_player_controller.h"
#include "platform/ads_platform_controller.h"
#include "platform/api_ads.h"
#include "platform/packaged_content.h"
#include "platform/prefs.h"
#include "recording/record_controller.h"
#include "services/audio/audio_source.h"
#include "services/bridge/bridge.h"
#include "services/bridge/recording_bridge.h"
#include "services/device/device.h"
#include "services/engine/engine.h"
#include "services/engine/node.h"
#include "services/files/files.h"
#include "services/store/settings_store.h"
#include "services/ui/animation_clip.h"
#include "services/ui/animator.h"
#include "services/ui/button.h"
#include "services/ui/image_view.h"
#include "services/ui/pointer_events.h"
#include "services/ui/rect_transform.h"
#include "services/ui/text_label.h"
#include "shell/dialog_controller.h"

namespace dp {

// Every pad of the groups asked for: vol 80, colour 2, c4 loops.
inline JsonData MakeKit(bool withGroup1 = true, bool withGroup2 = true) {
  JsonData kit;
  kit.id = "DefaultKit";
  kit.name = "Belvaro";
  kit.author = "Admin";
  auto fill = [](PadGroup& group) {
    for (Pad pad : kAllPads) group.At(pad) = JsonItemPad{std::string(PadName(pad)), 2, 80, pad == Pad::c4, "x"};
  };
  // A group that was not asked for stays without a value, which is different from a group with
  // empty pads.
  if (withGroup1) fill(kit.pads_1.emplace());
  if (withGroup2) fill(kit.pads_2.emplace());
  return kit;
}

// A draw source that answers from a list, then 0.
inline RandomRange ScriptedRandom(std::vector<int> draws) {
  // The list and the position are shared, so every copy of the returned function goes on where the
  // last call to any of them stopped. With {2, 0} the calls give 2, 0 and from then on 0.
  auto queue = std::make_shared<std::vector<int>>(std::move(draws));
  auto next = std::make_shared<std::size_t>(0);
  return [queue, next](int count) {
    if (*next >= queue->size()) return 0;
    const int draw = (*queue)[(*next)++];
    // Only reports the mistake; the draw is still returned as scripted.
    EXPECT_LT(draw, count) << "a scripted draw out of range";
    return draw;
  };
}

// The pad as the screen builds it, lit by a long "flash" clip so a test can
// see which pads the ripple has reached.
inline std::unique_ptr<Node> MakeTestPad() {
  auto pad = std::make_unique<Node>("Drum");
  pad->Add<RectTransform>();
  pad->Add<ImageView>();
  pad->Add<PointerEvents>();
  auto& animator = pad->Add<Animator>();
  auto flash = std::make_shared<AnimationClip>();
  flash->name = "flash";
  // Scale is 1 at both ends, so the clip changes nothing to be seen. Only the fact that it is
  // playing matters, and at this length it is still playing when TakeLit looks.
  flash->AddTrack("", AnimatedProperty::Scale, {{0, 1}, {60, 1}});
  animator.MapTrigger("OnAnimTouch", flash);
  auto& item = pad->Add<DrumItem>();
  for (int i = 0; i < packaged::kNumberCount; ++i) item.sprNumber.push_back(packaged::NumberPath(i));
  Node& loop = pad->AddChild("Loop");
  // These pointers lead to nodes the pad itself owns, so they stay good when the pad is handed on
  // and end with it.
  item.loopIndicator = &loop;
  item.iconLoopOff = &loop.AddChild("iconLoopOff");
  item.iconLoopOn = &loop.AddChild("iconLoopOn");
  item.loopOnBar = &loop.AddChild("LoopOn");
  // Runs before btnLoopOff is added, so that only the three marks get an ImageView here. Moving it
  // below the next line would give the button's node one too.
  for (Node* mark : loop.Children()) mark->Add<ImageView>();
  item.btnLoopOff = &loop.AddChild("btnLoopOff").Add<Button>();
  item.numberImage = &pad->AddChild("number").Add<ImageView>();
  item.textLabel = &pad->AddChild("text").Add<TextLabel>();
  return pad;
}

// The board screen with the real catalogue and sound player in device mode
// on a recording bridge, and the later pieces as they stand today.
class BoardTest : public ::testing::Test {
 protected:
  BoardTest() {
    // Process id and test name together keep tests apart, whether they run one after another or
    // side by side.
    root = std::filesystem::temp_directory_path() / ("board_test_" + std::to_string(::getpid()) + "_" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier run with the same process id and test may have left, so each test
    // starts with an empty store and no kit.
    std::filesystem::remove_all(root);
    dataDir = (root / "data").string();
    std::filesystem::create_directories(dataDir);
    AppUtils::SetPersistentDataPath(dataDir);
    DeviceFacts facts;
    facts.networkReachable = false;
    Device::Instance().SetFacts(facts);
    Device::Instance().SetUrlOpener([this](const std::string& url) -> Status {
      opened.push_back(url);
      return {};
    });
    // Loading a sound is answered with success, so the sound player goes on although no device is
    // behind the bridge.
    bridge->SetResult("LoadAudio", true);
    Bridge::SetCurrent(bridge);
    ApiAds::Reset();
    AdsPlatformController::SetTemplate({});
    // Made before any engine: the ads bridge goes live without its controller.
    EXPECT_TRUE(ApiAds::Init());
    NativeAudioAndroid::Init();
    // Emptied after the ads and audio set-up, so that a test looking through the bridge's calls
    // finds its own.
    bridge->Clear();
    auto opened = SettingsStore::Open((root / "settings.sqlite3").string());
    EXPECT_TRUE(opened);
    // The fixture owns the store and Prefs gets a bare pointer to it, which is why the destructor
    // clears Prefs first.
    store = std::move(*opened);
    Prefs::SetCurrent(store.get());
    // A static value, which would otherwise carry over from a test that changed it.
    DrumManager::volMasterDrum = 1.0f;
    engine = std::make_unique<Engine>(EngineOptions{.isHeadless = true, .targetFrameRate = 60});
  }

  ~BoardTest() override {
    // The order matters. The engine goes first, as its components may still use the preferences
    // and the bridge while they are destroyed; Prefs lets go of the store before the store ends;
    // and the folder is removed last, once the database in it is closed.
    engine.reset();
    Prefs::SetCurrent(nullptr);
    store.reset();
    Bridge::SetCurrent(nullptr);
    ApiAds::Reset();
    std::filesystem::remove_all(root);
  }

  // The default kit's folder with its document and a sound for every pad
  // but those left out.
  void WriteKit(const JsonData& kit, const std::set<std::string>& withoutSound = {}) {
    // The folder lies under the data path given to AppUtils in the constructor.
    const auto folder = std::filesystem::path(dataDir) / KitController::kDefaultKitPath;
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(Files::WriteText((folder / "kit.txt").string(), kit.ToJson()));
    // Sounds are written for both groups, even when the kit's document holds only one. The ids in
    // withoutSound are matched without the file ending, as group, underscore and pad name.
    for (const auto group : {kPadsGroup1, kPadsGroup2}) {
      for (Pad pad : kAllPads) {
        const std::string id = std::string(group) + "_" + std::string(PadName(pad));
        if (!withoutSound.contains(id)) {
          // Four bytes are enough for the file to exist. It holds no sound, and the bridge answers
          // for the loading.
          ASSERT_TRUE(Files::WriteText((folder / (id + ".wav")).string(), "RIFF"));
        }
      }
    }
  }

  // Makes the nodes and components first and then sets the pointers between them, all before
  // StartBoard steps the engine. A component added here without its pointers would meet its first
  // frame with nulls.
  void BuildScreen() {
    Node& screen = engine->Screen();
    Node& boardNode = screen.AddChild("Board");
    kits = &boardNode.Add<KitController>();
    audio = &boardNode.Add<LogicDrumAudio>();
    recorder = &boardNode.Add<RecordController>();
    midi = &boardNode.Add<MidiPlayerController>();
    dialogs = &boardNode.Add<DialogController>();
    // Counting callbacks take the place of real dialogs, so a test can tell that one was closed or
    // opened without building it.
    dialogs->playDialogController.close = [this] { ++closedDialogs; };
    dialogs->dialogEditItemController.open = [this] { ++openedEditDialogs; };
    // The panel shows and hides its own node.
    panel = &boardNode.AddChild("PanelEditKit").Add<PanelEditKitController>();
    board = &boardNode.Add<DrumManager>();

    Node& groups = screen.AddChild("Groups");
    groupAnimator = &groups.Add<Animator>();
    group1 = &groups.AddChild("Pads1");
    group2 = &groups.AddChild("Pads2");

    Node& layout = screen.AddChild("Layout");
    // The layout is never shown; its slots only carry a pad's id, place and size.
    layout.SetActive(false);
    for (Pad pad : kAllPads) {
      const std::string name(PadName(pad));
      Node& slot = layout.AddChild("slot");
      // The name is split into letter and digit: "c4" becomes "c" and "4".
      slot.Add<idPads>().Set(name.substr(0, 1), name.substr(1));
      // The digit sets the column and the letter the row, 300 apart: c4 lands at (1200, -600).
      // With a size of 280 there is a gap of 20 between neighbours.
      RectTransform::Of(slot).localPosition = {static_cast<float>(name[1] - '0') * 300,
                                               -static_cast<float>(name[0] - 'a') * 300};
      RectTransform::Of(slot).size = {280, 280};
    }
    auto groupButton = [&screen](const char* name) {
      Node& node = screen.AddChild(name);
      node.Add<ImageView>();
      node.AddChild("icon").Add<ImageView>();
      return &node.Add<Button>();
    };
    button1 = groupButton("btnPads_1");
    button2 = groupButton("btnPads_2");
    playButton = &screen.AddChild("btnPlay");
    stopButton = &screen.AddChild("btnStop");
    Node& info = screen.AddChild("KitInfo");
    board->kitInfo.lblKitName = &info.AddChild("lblKitName").Add<TextLabel>();
    board->kitInfo.lblAuthor = &info.AddChild("lblAuthor").Add<TextLabel>();
    board->kitInfo.iconKit = &info.AddChild("iconKit").Add<ImageView>();
    board->kitInfo.btnFb = &info.AddChild("btnFb").Add<Button>();
    board->kitInfo.btnYoutube = &info.AddChild("btnYoutube").Add<Button>();

    // Each pad the board makes comes from MakeTestPad, which is where the "flash" clip that
    // TakeLit looks for comes from.
    board->objDrum = NodeTemplate(&MakeTestPad);
    board->mainObjectDrum_1 = group1;
    board->mainObjectDrum_2 = group2;
    board->poketTrans15 = &layout;
    board->btnPads_1 = button1;
    board->btnPads_2 = button2;
    board->btnPlay = playButton;
    board->btnStop = stopButton;
    board->sourcePlay = std::make_shared<AudioSource>();
    for (int i = 0; i < packaged::kSkinCount; ++i) board->skinPadsDefault[i] = packaged::SkinPath(i);
    board->logicDrumAudio = audio;
    board->kitController = kits;
    board->recordController = recorder;
    board->midiPlayerController = midi;
    // Points into the board component itself, so the player must not use it once the board's node
    // is gone.
    midi->boardPlayback = &board->playback;
    board->panelEditKitController = panel;
    panel->kitController = kits;
    board->dialogController = dialogs;
    // Closes the circle between the two: the kit controller hands over the kit, or none, and the
    // board builds its pads from it.
    kits->generateDrum = [this](std::optional<JsonData> kit) { board->StartGenerateDrum(std::move(kit)); };
  }

  // The screen, run until the board's start-up is over.
  void StartBoard() {
    BuildScreen();
    Step(3);
  }

  // Time is given and not measured, so results do not hang on the machine's speed: three frames
  // are 0.06 seconds and Step(50) is one second.
  void Step(int frames = 1, double seconds = 0.02) {
    for (int i = 0; i < frames; ++i) engine->Step(seconds);
  }

  DrumItem& PadOf(const std::string& idWithGroup) {
    DrumItem* pad = board->FindPad(idWithGroup);
    EXPECT_NE(pad, nullptr) << idWithGroup;
    return *pad;
  }

  // Positions of the active group's pads that the ripple has lit since the
  // last call.
  std::set<std::string> TakeLit() {
    std::set<std::string> lit;
    // Any active group other than 1 is read as the second.
    const DrumMap& pads = board->groupActive == 1 ? board->drumList_Pads1 : board->drumList_Pads2;
    for (const auto& [id, pad] : pads) {
      auto* animator = pad->GetNode().Get<Animator>();
      // The name is checked as well, since a pad may be playing another of its clips.
      if (animator->IsPlaying() && animator->CurrentClip()->name == "flash") {
        lit.insert(id);
        // Stopping the clip is what makes the next call report only pads lit after this one.
        animator->Stop();
      }
    }
    return lit;
  }

  std::vector<std::string> Toasts() const {
    std::vector<std::string> texts;
    // The first argument has to be the text; std::get throws if it holds another type, which fails
    // the test.
    for (const auto& call : bridge->CallsOf("ShowToast")) texts.push_back(std::get<std::string>(call.args.at(0)));
    return texts;
  }

  std::filesystem::path root;
  std::string dataDir;
  std::vector<std::string> opened;
  std::shared_ptr<RecordingBridge> bridge = std::make_shared<RecordingBridge>();
  std::unique_ptr<SettingsStore> store;
  std::unique_ptr<Engine> engine;

  // These point to components and nodes the engine's screen owns. They are null until BuildScreen
  // has run and must not be used after the engine is reset.
  KitController* kits = nullptr;
  LogicDrumAudio* audio = nullptr;
  RecordController* recorder = nullptr;
  MidiPlayerController* midi = nullptr;
  DialogController* dialogs = nullptr;
  PanelEditKitController* panel = nullptr;
  // Every CloseAllDialog closes the play dialog once.
  int closedDialogs = 0;
  int openedEditDialogs = 0;
  DrumManager* board = nullptr;
  Animator* groupAnimator = nullptr;
  Node* group1 = nullptr;
  Node* group2 = nullptr;
  Button* button1 = nullptr;
  Button* button2 = nullptr;
  Node* playButton = nullptr;
  Node* stopButton = nullptr;
};

}  // namespace dp
