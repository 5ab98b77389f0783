// A kit switch as the player waits for it: the whole board rebuilt from the
// default kit (its generated files, in the file cache), with the sound player
// in device mode on the desktop pad player, so the figure holds the decoding of
// all thirty sounds on the main thread as well as the board's own work. Every
// round checks that the board really was rebuilt: the old pads are gone and
// thirty new ones stand.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include "support/budget.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "board/drum_item.h"
#include "board/drum_manager.h"
#include "board/id_pads.h"
#include "board/logic_drum_audio.h"
#include "board/native_audio_android.h"
#include "board/pad.h"
#include "host/pad_player/desktop_pad_player.h"
#include "kits/app_utils.h"
#include "kits/kit_controller.h"
#include "platform/api_ads.h"
#include "platform/prefs.h"
#include "recording/record_controller.h"
#include "services/audio/mixer.h"
#include "services/bridge/bridge.h"
#include "services/bridge/bridge_registry.h"
#include "services/device/device.h"
#include "services/engine/engine.h"
#include "services/engine/node.h"
#include "services/files/files.h"
#include "services/log/log.h"
#include "services/store/settings_store.h"
#include "services/ui/animator.h"
#include "services/ui/button.h"
#include "services/ui/image_view.h"
#include "services/ui/pointer_events.h"
#include "services/ui/rect_transform.h"
#include "services/ui/text_label.h"

namespace dp {
namespace {

// Builds one pad's node tree from scratch on each call and hands ownership to the caller. The
// board gets this function as its pad template further down, so the pads under test have these
// components and child names, with the loop icons and button grouped under "Loop".
std::unique_ptr<Node> MakePad() {
  auto pad = std::make_unique<Node>("Drum");
  pad->Add<RectTransform>();
  pad->Add<ImageView>();
  pad->Add<PointerEvents>();
  pad->Add<Animator>();
  pad->Add<DrumItem>();
  Node& loop = pad->AddChild("Loop");
  for (const char* name : {"iconLoopOff", "iconLoopOn", "LoopOn"}) loop.AddChild(name).Add<ImageView>();
  loop.AddChild("btnLoopOff").Add<Button>();
  pad->AddChild("number").Add<ImageView>();
  pad->AddChild("text").Add<TextLabel>();
  return pad;
}

void BM_ModelGenerateDrumFullKit(benchmark::State& state) {
  Log::SetQuiet(true);
  const auto root = std::filesystem::temp_directory_path() / ("bench_board_" + std::to_string(::getpid()));
  std::filesystem::remove_all(root);
  const auto kitFolder = root / "data" / KitController::kDefaultKitPath;
  std::filesystem::create_directories(kitFolder);
  AppUtils::SetPersistentDataPath((root / "data").string());

  // The packaged default kit, as the installer copies it.
  const std::filesystem::path packaged = std::filesystem::path(DRUMPADS_BINARY_DIR) / "content-staging" / "KitDefault";
  std::error_code copied;
  std::filesystem::copy(packaged, kitFolder, std::filesystem::copy_options::recursive, copied);
  if (copied || !std::filesystem::exists(kitFolder / "kit.txt")) {
    state.SkipWithError("no generated default kit in the build tree");
    return;
  }

  DeviceFacts facts;
  facts.networkReachable = false;
  Device::Instance().SetFacts(facts);
  Mixer mixer({.sampleRate = 44100, .bufferFrames = 256});
  Mixer::SetCurrent(&mixer);
  auto bridge = std::make_shared<BridgeRegistry>();
  RegisterDesktopPadPlayer(*bridge, NativeAudioAndroid::classJavaBridge);
  Bridge::SetCurrent(bridge);
  NativeAudioAndroid::Init();
  auto store = SettingsStore::Open((root / "settings.sqlite3").string());
  Prefs::SetCurrent(store->get());
  {
    Engine engine(EngineOptions{.isHeadless = true, .targetFrameRate = 50});
    Node& screen = engine.Screen();
    Node& boardNode = screen.AddChild("Board");
    auto& kits = boardNode.Add<KitController>();
    auto& audio = boardNode.Add<LogicDrumAudio>();
    auto& recorder = boardNode.Add<RecordController>();
    auto& board = boardNode.Add<DrumManager>();
    Node& groups = screen.AddChild("Groups");
    groups.Add<Animator>();
    Node& layout = screen.AddChild("Layout");
    layout.SetActive(false);
    for (Pad pad : kAllPads) {
      const std::string name(PadName(pad));
      Node& slot = layout.AddChild("slot");
      slot.Add<idPads>().Set(name.substr(0, 1), name.substr(1));
    }
    board.objDrum = NodeTemplate(&MakePad);
    board.mainObjectDrum_1 = &groups.AddChild("Pads1");
    board.mainObjectDrum_2 = &groups.AddChild("Pads2");
    board.poketTrans15 = &layout;
    board.logicDrumAudio = &audio;
    board.kitController = &kits;
    board.recordController = &recorder;
    for (int i = 0; i < 3; ++i) engine.Step(0.02);  // start-up and the first build

    const auto document = kits.GetJsonDataDrumKitActive();
    if (board.drumList.size() != 30) state.SkipWithError("the first build made no board of 30 pads");
    std::vector<WeakHandle<DrumItem>> old;
    for (auto _ : state) {
      old.clear();
      for (const auto& [id, pad] : board.drumList) old.emplace_back(pad);
      board.StartGenerateDrum(document);
      engine.Step(0.02);
      const bool isRebuilt = std::all_of(old.begin(), old.end(), [](const auto& pad) { return pad.Get() == nullptr; });
      if (!isRebuilt || board.drumList.size() != 30) {
        state.SkipWithError("the board was not rebuilt with 30 new pads");
        break;
      }
    }
  }
  // A frame of the window loop is 16 ms; a rebuild may take a few.
  bench::TimeBudget(state, 40);
  Prefs::SetCurrent(nullptr);
  Bridge::SetCurrent(nullptr);
  Mixer::SetCurrent(nullptr);
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_ModelGenerateDrumFullKit)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dp
