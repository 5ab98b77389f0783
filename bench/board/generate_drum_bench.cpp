// A kit switch: the whole board rebuilt from a full kit whose files are in
// the file cache, with the sound player in device mode on a recording bridge,
// so the figure is the board's own work (the native player's decoding is not
// part of it).
#include <benchmark/benchmark.h>
#include <unistd.h>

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
#include "kits/app_utils.h"
#include "kits/kit_controller.h"
#include "kits/prefs.h"
#include "platform/api_ads.h"
#include "recording/record_controller.h"
#include "services/bridge/bridge.h"
#include "services/bridge/recording_bridge.h"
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

// One second of 44.1 kHz mono 16-bit PCM.
std::string OneSecondWav() {
  const std::uint32_t frames = 44100;
  const std::uint32_t dataBytes = frames * 2;
  std::string wav;
  auto put32 = [&wav](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) wav.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  auto put16 = [&wav](std::uint16_t v) {
    wav.push_back(static_cast<char>(v & 0xff));
    wav.push_back(static_cast<char>(v >> 8));
  };
  wav += "RIFF";
  put32(36 + dataBytes);
  wav += "WAVEfmt ";
  put32(16);
  put16(1);
  put16(1);
  put32(44100);
  put32(44100 * 2);
  put16(2);
  put16(16);
  wav += "data";
  put32(dataBytes);
  wav.append(dataBytes, '\0');
  return wav;
}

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

void BM_GenerateDrumFullKit(benchmark::State& state) {
  Log::SetQuiet(true);
  const auto root = std::filesystem::temp_directory_path() / ("bench_board_" + std::to_string(::getpid()));
  std::filesystem::remove_all(root);
  const auto kitFolder = root / "data" / KitController::kDefaultKitPath;
  std::filesystem::create_directories(kitFolder);
  AppUtils::SetPersistentDataPath((root / "data").string());

  JsonData kit;
  kit.id = "DefaultKit";
  kit.name = "Belvaro";
  kit.author = "Admin";
  for (PadGroup* group :
       {static_cast<PadGroup*>(&kit.pads_1.emplace()), static_cast<PadGroup*>(&kit.pads_2.emplace())}) {
    for (Pad pad : kAllPads) group->At(pad) = JsonItemPad{std::string(PadName(pad)), 1, 90, pad == Pad::c4, "x"};
  }
  (void)Files::WriteText((kitFolder / "kit.txt").string(), kit.ToJson());
  const std::string wav = OneSecondWav();
  for (auto group : {kPadsGroup1, kPadsGroup2}) {
    for (Pad pad : kAllPads) {
      (void)Files::WriteText((kitFolder / (std::string(group) + "_" + std::string(PadName(pad)) + ".wav")).string(),
                             wav);
    }
  }

  DeviceFacts facts;
  facts.networkReachable = false;
  Device::Instance().SetFacts(facts);
  auto bridge = std::make_shared<RecordingBridge>();
  bridge->SetResult("LoadAudio", true);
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
    for (auto _ : state) {
      board.StartGenerateDrum(document);
      engine.Step(0.02);
      if (board.drumList.size() != 30) state.SkipWithError("the board did not build 30 pads");
    }
    bridge->Clear();
  }
  Prefs::SetCurrent(nullptr);
  Bridge::SetCurrent(nullptr);
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_GenerateDrumFullKit)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dp
