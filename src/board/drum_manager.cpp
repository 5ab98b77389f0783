#include "board/drum_manager.h"

#include <utility>

#include "board/drum_item.h"
#include "board/logic_drum_audio.h"
#include "board/native_audio_android.h"
#include "platform/api_ads.h"
#include "platform/ask_ads.h"
#include "platform/prefs.h"
#include "services/device/device.h"
#include "services/engine/engine.h"
#include "services/engine/task_waits.h"
#include "services/l10n/localization.h"
#include "services/log/log.h"

namespace dp {

float& DrumManager::volMasterDrum = DrumItem::volMasterDrum;

DrumManager::DrumManager() {
  pads.drumManager = this;
  RegisterMethod("btnClickPlay", [this] { btnClickPlay(); });
  RegisterMethod("btnClickStop", [this] { btnClickStop(); });
  RegisterMethod("btnStartRecorder", [this] { btnStartRecorder(); });
  RegisterMethod("OnClickEdit", [this] { OnClickEdit(); });
  RegisterMethod("FinishEdit", [this] { FinishEdit(); });
  RegisterMethod("SetPadsToGroup_1", [this] { SetPadsToGroup_1(); });
  RegisterMethod("SetPadsToGroup_2", [this] { SetPadsToGroup_2(); });
  RegisterMethod("EventMidiPlayer", [this](const std::string& message) { EventMidiPlayer(message); });
  // A saved recording by its id, for messages to the board.
  RegisterMethod("PlayItemRecorded", [this](const std::string& id) {
    StrikeRecorder* recorder = recordController.Get();
    if (!recorder) {
      Log::Error("No recorder to read recording " + id);
      return;
    }
    auto take = recorder->ReadTake(id);
    if (!take) {
      Log::Error(take.error().message);
      return;
    }
    PlayItemRecorded(*take);
  });
}

void DrumManager::Start() {
  Engine::Current().SetTargetFrameRate(kFrameRate);
  quitListener_ = Device::Instance().OnQuit([] { NativeAudioAndroid::OnDestroy(); });
  StartTask(StartUp());
}

// Zero stands for no listener, so the field is cleared after removal and a second call removes
// nothing.
void DrumManager::OnDestroy() {
  if (quitListener_ != 0) Device::Instance().RemoveListener(quitListener_);
  quitListener_ = 0;
}

Task DrumManager::StartUp() {
  CloseAllDialog();
  // The catalogue loads its lists in its own Start; the board waits for it
  // frame by frame.
  while (!kitController || !kitController->IsKitListReady()) co_await NextFrame();
  co_await GenerateDrum(kitController->GetJsonDataDrumKitActive());
  playback.ShowPlayButton(true);
  if (auto* midi = midiPlayerController.Get()) midi->Init();
  isEdit = false;
  AskAds("banner", ApiAds::ShowBanner());
  Log::Info("Lang " + Localization::Instance().Language());
  volMasterDrum = Prefs::HasCurrent() ? Prefs::Current().GetFloat("VolumeDrum", 1.0f) : 1.0f;
}

// The handle is kept for IsBuilding. The start-up build is awaited by StartUp directly and does
// not pass through build_.
void DrumManager::StartGenerateDrum(std::optional<JsonData> dataKit) {
  build_ = StartTask(GenerateDrum(std::move(dataKit)));
}

Task DrumManager::GenerateDrum(std::optional<JsonData> dataKit) {
  co_await EndOfFrame();
  // From here on everything runs in this one step, so no touch, ripple or
  // second build sees half a board. A ripple still walking the old pads
  // would light destroyed ones.
  ripple.Stop();
  drumEdit.Reset();
  pads.DestroyPads();
  UpdateKitInfo();
  if (dataKit) pads.Build(*dataKit);
  // Decoded sounds and images belong to their owners (the sound player, the
  // pads just destroyed), so nothing is left over to release here.
}

void DrumManager::SoundItemTesAudio(const std::string& path) {
  if (auto* audio = logicDrumAudio.Get()) audio->OneShootTest(path);
}

}  // namespace dp
