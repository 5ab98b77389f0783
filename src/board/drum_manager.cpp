#include "board/drum_manager.h"

#include <exception>
#include <random>
#include <utility>

#include "board/anim_touch.h"
#include "board/drum_item.h"
#include "board/id_pads.h"
#include "board/json_data_ext.h"
#include "board/logic_drum_audio.h"
#include "board/native_audio_android.h"
#include "board/pad.h"
#include "kits/item_kit.h"
#include "kits/kit_controller.h"
#include "kits/panel_edit_kit_controller.h"
#include "kits/prefs.h"
#include "music/midi_player_controller.h"
#include "platform/api_ads.h"
#include "platform/ask_ads.h"
#include "platform/toast.h"
#include "recording/record_controller.h"
#include "services/audio/audio_source.h"
#include "services/device/device.h"
#include "services/engine/engine.h"
#include "services/engine/node.h"
#include "services/engine/task_waits.h"
#include "services/files/files.h"
#include "services/l10n/localization.h"
#include "services/log/log.h"
#include "services/store/settings_store.h"
#include "services/ui/animator.h"
#include "services/ui/button.h"
#include "services/ui/image_view.h"
#include "services/ui/rect_transform.h"
#include "services/ui/text_label.h"
#include "shell/dialog_controller.h"

namespace dp {

float DrumManager::volMasterDrum = 1.0f;

namespace {

constexpr double kSongStartDelay = 1.0;
const Color kActiveBackground{0, 0, 1, 1};
const Color kActiveIcon{1, 1, 1, 1};
const Color kIdleBackground{0, 0, 0, 1};
const Color kIdleIcon{0.5f, 0.5f, 0.5f, 1};

int StoredInt(const std::string& key, int fallback) {
  return Prefs::HasCurrent() ? Prefs::Current().GetInt(key, fallback) : fallback;
}

float StoredFloat(const std::string& key, float fallback) {
  return Prefs::HasCurrent() ? Prefs::Current().GetFloat(key, fallback) : fallback;
}

void Interstitial() { AskAds("interstitial", ApiAds::ShowInterstitialAds()); }

void PaintGroupButton(Button* button, bool isActive) {
  if (!button) return;
  button->SetInteractable(!isActive);
  Node& node = button->GetNode();
  if (auto* background = node.Get<ImageView>()) background->color = isActive ? kActiveBackground : kIdleBackground;
  if (node.ChildCount() > 0) {
    if (auto* icon = node.Child(0).Get<ImageView>()) icon->color = isActive ? kActiveIcon : kIdleIcon;
  }
}

void SetActive(const WeakHandle<Node>& node, bool active) {
  if (Node* target = node.Get()) target->SetActive(active);
}

}  // namespace

DrumManager::DrumManager() {
  random = [](int count) {
    static std::mt19937 engine{std::random_device{}()};
    return count <= 1 ? 0 : std::uniform_int_distribution<int>(0, count - 1)(engine);
  };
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
    auto take = RecordController::ReadRecord(id);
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

void DrumManager::OnDestroy() {
  if (quitListener_ != 0) Device::Instance().RemoveListener(quitListener_);
  quitListener_ = 0;
}

Task DrumManager::StartUp() {
  CloseAllDialog();
  // The catalogue loads its lists in its own Start; the board waits for it
  // frame by frame.
  while (!kitController || !kitController->isInit) co_await NextFrame();
  co_await GenerateDrum(kitController->GetJsonDataDrumKitActive());
  ShowPlayButton(true);
  if (auto* midi = midiPlayerController.Get()) midi->Init();
  isEdit = false;
  AskAds("banner", ApiAds::ShowBanner());
  Log::Info("Lang " + Localization::Instance().Language());
  volMasterDrum = StoredFloat("VolumeDrum", 1.0f);
}

void DrumManager::StartGenerateDrum(std::optional<JsonData> dataKit) {
  build_ = StartTask(GenerateDrum(std::move(dataKit)));
}

Task DrumManager::GenerateDrum(std::optional<JsonData> dataKit) {
  co_await EndOfFrame();
  // From here on everything runs in this one step, so no touch, ripple or
  // second build sees half a board.
  DestroyPads();
  UpdateKitInfo();
  if (dataKit) {
    if (auto* audio = logicDrumAudio.Get()) audio->ClearClipData();
    Node* group1 = mainObjectDrum_1.Get();
    Node* group2 = mainObjectDrum_2.Get();
    if (dataKit->pads_1 && group1) {
      for (int i = 0; i < kPadCount; ++i) {
        if (DrumItem* pad = CreatePad(i, *group1, std::string(kPadsGroup1), *dataKit)) {
          drumList_Pads1[pad->idDrum] = pad;
        }
      }
    }
    if (dataKit->pads_2 && group2) {
      for (int i = 0; i < kPadCount; ++i) {
        if (DrumItem* pad = CreatePad(i, *group2, std::string(kPadsGroup2), *dataKit)) {
          drumList_Pads2[pad->idDrum] = pad;
        }
      }
    }
    NativeAudioAndroid::RestartAudioStream();
    groupActive = 0;
    SetPadsToGroup_1();
  }
  // Decoded sounds and images belong to their owners (the sound player, the
  // pads just destroyed), so nothing is left over to release here.
}

void DrumManager::DestroyPads() {
  // A ripple still walking the old pads would light destroyed ones.
  ripple_.Stop();
  drumEdit.Reset();
  if (drumList.empty() && drumList_Pads1.empty() && drumList_Pads2.empty()) return;
  if (Node* group1 = mainObjectDrum_1.Get()) group1->DestroyChildrenImmediate();
  if (Node* group2 = mainObjectDrum_2.Get()) group2->DestroyChildrenImmediate();
  drumList.clear();
  drumList_Pads1.clear();
  drumList_Pads2.clear();
}

DrumItem* DrumManager::CreatePad(int index, Node& container, const std::string& group, const JsonData& dataKit) {
  Node* layout = poketTrans15.Get();
  if (!objDrum.IsSet() || !layout || static_cast<std::size_t>(index) >= layout->ChildCount()) {
    Log::Error("Pads not found " + group + "_" + std::string(PadName(kAllPads[index])) + ": no pad template or slot");
    return nullptr;
  }
  Node& slot = layout->Child(static_cast<std::size_t>(index));
  Node& node = objDrum.Instantiate(container);
  node.SetActive(true);
  auto* pad = node.Get<DrumItem>();
  if (!pad) {
    Log::Error("Pads not found " + group + ": the pad template has no DrumItem");
    node.DestroyImmediate();
    return nullptr;
  }
  if (!pad->drumManager) pad->drumManager = this;
  if (!pad->logicDrumAudio) pad->logicDrumAudio = logicDrumAudio;
  if (!pad->recordController) pad->recordController = recordController;
  pad->BindInput();

  RectTransform& from = RectTransform::Of(slot);
  RectTransform& to = RectTransform::Of(node);
  to.localPosition = from.localPosition;
  to.localScale = from.localScale;
  to.size = from.size;

  if (auto* marker = slot.Get<idPads>()) {
    pad->idX = marker->idX;
    pad->idY = marker->idY;
    pad->SetId(marker->idXY);
  } else {
    pad->SetId(slot.Name());
  }
  pad->idGroup = group;
  pad->isAnimTouch = StoredInt("CekUseTouchAnim", 1) == 1;

  const std::string id = pad->idWithGroup();
  if (const JsonItemPad* entry = JsonDataExt::GetPad(dataKit, pad->idDrum, group)) {
    pad->volume = static_cast<float>(entry->vol);
    pad->SetLoop(entry->loop);
    pad->SetColor(entry->color);
    pad->SetText(entry->text);
    pad->SetIsNumber(StoredInt("CekUseNumber", 1) == 1);
    std::optional<std::string> path = kitController ? kitController->GetClipDrumKitActive(id) : std::nullopt;
    auto* audio = logicDrumAudio.Get();
    if (!path || !audio || !audio->LoadAudio(*path, id, entry->loop)) Log::Error("Sound not found " + id);
  } else {
    Log::Error("Pads not found " + id);
  }
  drumList[id] = pad;
  return pad;
}

void DrumManager::SetPadsToGroup_1() {
  if (groupActive == 1) return;
  groupActive = 1;
  if (Node* group1 = mainObjectDrum_1.Get(); group1 && group1->Parent()) {
    if (auto* animator = group1->Parent()->Get<Animator>()) animator->SetBool("Pads_1", true);
  }
  PaintGroupButton(btnPads_1.Get(), true);
  PaintGroupButton(btnPads_2.Get(), false);
  if (auto* recorder = recordController.Get()) recorder->AddDrumTouched("PADS_1", false);
}

void DrumManager::SetPadsToGroup_2() {
  if (groupActive == 2) return;
  groupActive = 2;
  if (Node* group1 = mainObjectDrum_1.Get(); group1 && group1->Parent()) {
    if (auto* animator = group1->Parent()->Get<Animator>()) animator->SetBool("Pads_1", false);
  }
  PaintGroupButton(btnPads_1.Get(), false);
  PaintGroupButton(btnPads_2.Get(), true);
  if (auto* recorder = recordController.Get()) recorder->AddDrumTouched("PADS_2", false);
}

void DrumManager::Update() {
  if (playing == Playing::Song) {
    const bool isSounding = sourcePlay && sourcePlay->IsPlaying();
    if (!isSounding && !IsRecording()) {
      playing = Playing::None;
      Interstitial();
      ShowPlayButton(true);
    }
  } else if (playing == Playing::PlayRecorded) {
    PlayNextRecord();
  }
}

void DrumManager::PlayNextRecord() {
  if (!recorded) return;
  timePlayRecorded += static_cast<float>(Engine::Current().DeltaTime());
  if (timePlayRecorded >= recorded->timeLength) {
    timePlayRecorded = 0;
    posRec = 0;
  }
  if (posRec < 0 || static_cast<std::size_t>(posRec) >= recorded->itemRecord.size()) return;
  const Record& event = recorded->itemRecord[static_cast<std::size_t>(posRec)];
  if (timePlayRecorded < event.time) return;
  ++posRec;
  if (event.idDrum == "PADS_1") {
    SetPadsToGroup_1();
  } else if (event.idDrum == "PADS_2") {
    SetPadsToGroup_2();
  } else if (DrumItem* pad = FindPad(event.idDrum)) {
    if (event.Play) {
      pad->SendTouchRec(false);
    } else {
      pad->SendStopTouchRec();
    }
  }
}

void DrumManager::PlayItemRecorded(const std::optional<Records>& records) {
  if (!records || records->itemRecord.empty()) return;
  ShowPlayButton(false);
  CloseAllDialog();
  Interstitial();
  recorded = records;
  timePlayRecorded = 0;
  posRec = 0;
  playing = Playing::PlayRecorded;
}

void DrumManager::StopAllPads() {
  for (const auto& [id, pad] : drumList) pad->Stop();
}

void DrumManager::btnClickPlay() {
  if (isEdit) {
    Toast::Show("Finish Editing");
    return;
  }
  StopAllPads();
  if (auto* dialogs = dialogController.Get()) dialogs->ShowPlayDialog(true);
}

void DrumManager::btnStartRecorder() {
  if (isEdit) {
    Toast::Show("Finish Editing");
    return;
  }
  StopAllPads();
  auto* recorder = recordController.Get();
  if (!recorder || recorder->isRecording) return;
  recorder->StartRecord();
  recorder->AddDrumTouched(groupActive == 1 ? "PADS_1" : "PADS_2", false);
  ShowPlayButton(false);
}

void DrumManager::btnClickStop() {
  StopAllPads();
  ShowPlayButton(true);
  auto* midi = midiPlayerController.Get();
  const bool isSourcePlaying = sourcePlay && sourcePlay->IsPlaying();
  if (IsRecording()) {
    recordController->StopRecording();
    StopMusicSource();
    if (midi) midi->Stop();
  } else if (playing == Playing::PlayRecorded) {
    if (midi) midi->Stop();
    StopMusicSource();
  } else if (isSourcePlaying) {
    StopMusicSource();
    if (midi) midi->Stop();
  } else if (playing == Playing::Midi) {
    if (midi) midi->Stop();
  } else {
    return;
  }
  playing = Playing::None;
  Interstitial();
}

void DrumManager::OnClickEdit() {
  if (isEdit || !kitController || !kitController->GetKitInUse()) return;
  if (groupActive != 1 && groupActive != 2) return;
  if (IsRecording()) {
    Toast::Show("Cannot edit while recording.");
    return;
  }
  if (playing != Playing::None) {
    Toast::Show("Cannot edit while playing song.");
    return;
  }
  isNewAnim = true;
  StopMusicSource();
  if (auto* midi = midiPlayerController.Get(); midi && midi->isPlaying()) midi->Stop();
  StopAllPads();
  isEdit = true;
  SetEditOnPads(true);
  if (auto* panel = panelEditKitController.Get()) panel->Show(kitController->GetKitInUse());
  if (auto* dialogs = dialogController.Get()) dialogs->OnClickTutorialFirst();
}

void DrumManager::OnDrumItemEdit() {
  if (!isEdit || !drumEdit) return;
  isNewAnim = true;
  AskAds("banner", ApiAds::HideBanner());
  if (auto* dialogs = dialogController.Get()) dialogs->ShowEditItemController(true);
}

void DrumManager::FinishEdit() {
  if (!isEdit) return;
  isEdit = false;
  SetEditOnPads(false);
  UpdateKitInfo();
  drumEdit.Reset();
  if (sourcePlay) sourcePlay->SetClip(nullptr);
}

void DrumManager::SetEditOnPads(bool edit) {
  for (const auto& [id, pad] : drumList) {
    if (auto* animator = pad->GetNode().Get<Animator>()) animator->SetBool("Edit", edit);
  }
}

void DrumManager::UpdateKitInfo() {
  ItemKit* kit = kitController ? kitController->GetKitInUse() : nullptr;
  Node* panel = parentKitInfo.Get();
  if (!kit || !panel) return;
  if (Node* name = panel->FindDescendant("lblKitName")) {
    if (auto* label = name->Get<TextLabel>()) label->text = kit->nameKit;
  }
  if (Node* author = panel->FindDescendant("lblAuthor")) {
    if (auto* label = author->Get<TextLabel>()) label->text = "Author: " + kit->autor;
  }
  OnChangeIconKit();
  if (Node* fb = panel->FindDescendant("btnFb")) {
    if (auto* button = fb->Get<Button>()) button->SetInteractable(!kit->urlFB.empty());
  }
  if (Node* youtube = panel->FindDescendant("btnYoutube")) {
    if (auto* button = youtube->Get<Button>()) button->SetInteractable(!kit->urlYoutube.empty());
  }
}

void DrumManager::OnChangeIconKit() {
  ItemKit* kit = kitController ? kitController->GetKitInUse() : nullptr;
  Node* panel = parentKitInfo.Get();
  if (!kit || !panel) return;
  if (Node* icon = panel->FindDescendant("iconKit")) {
    if (auto* image = icon->Get<ImageView>()) kit->SetIconToRaw(*image, iconKitDef);
  }
}

void DrumManager::OnClickYoutube() { OpenKitLink(true); }

void DrumManager::OnClickFacebook() { OpenKitLink(false); }

void DrumManager::OpenKitLink(bool youtube) {
  ItemKit* kit = kitController ? kitController->GetKitInUse() : nullptr;
  if (!kit) return;
  const std::string& url = youtube ? kit->urlYoutube : kit->urlFB;
  if (url.empty()) return;
  // The device refuses anything but web and store addresses, since kit links
  // come from the content server.
  if (auto opened = Device::Instance().OpenUrl(url); !opened) Log::Warning(opened.error().message);
}

void DrumManager::OnChagneVolMusic(float vol) {
  if (sourcePlay) sourcePlay->SetVolume(vol);
  if (auto* midi = midiPlayerController.Get()) midi->ChangeVolume(vol);
}

void DrumManager::PlayMidi(const std::string& path) {
  if (!Files::IsFile(path)) return;
  CloseAllDialog();
  if (auto* midi = midiPlayerController.Get()) midi->Play(path, StoredFloat("VolumeMusic", 1.0f));
}

void DrumManager::EventMidiPlayer(const std::string& message) {
  if (message == "PLAY") {
    playing = Playing::Midi;
    ShowPlayButton(false);
  } else if (message == "FINISH") {
    playing = Playing::None;
    ShowPlayButton(true);
    if (IsRecording()) recordController->StopRecording();
    StopMusicSource();
    Interstitial();
  } else if (message == "ERROR") {
    playing = Playing::None;
    ShowPlayButton(true);
  }
}

void DrumManager::PlaySong(std::shared_ptr<const AudioClip> clip) {
  if (!clip) return;
  ShowPlayButton(false);
  CloseAllDialog();
  if (sourcePlay) {
    StopMusicSource();
    sourcePlay->SetClip(nullptr);
    sourcePlay->SetClip(std::move(clip));
    sourcePlay->SetVolume(StoredFloat("VolumeMusic", 1.0f));
    sourcePlay->PlayDelayed(kSongStartDelay);
  }
  playing = Playing::Song;
}

void DrumManager::CloseAllDialog() {
  if (auto* dialogs = dialogController.Get()) dialogs->CloseAllDialog();
}

void DrumManager::SoundItemTesAudio(const std::string& path) {
  if (auto* audio = logicDrumAudio.Get()) audio->OneShootTest(path);
}

void DrumManager::OnDrumTouchAnim(const std::string& id) {
  idTouchDrum = id;
  isNewAnim = true;
  ripple_.Stop();
  ripple_ = StartTask(OnDrumTouchAnimEnum());
}

Task DrumManager::OnDrumTouchAnimEnum() {
  const DrumMap& m = groupActive == 1 ? drumList_Pads1 : drumList_Pads2;
  isNewAnim = false;
  const std::string t = idTouchDrum;
  const auto pattern = static_cast<AnimTouch>(Draw(kAnimTouchCount));
  // The pads are destroyed only by a build, which stops this task first; the
  // handles still keep a pad destroyed some other way from being lit.
  auto light = [](const WeakHandle<DrumItem>& pad) {
    if (DrumItem* target = pad.Get()) target->SetOnAnim();
  };
  auto handles = [](const DrumList& list) { return std::vector<WeakHandle<DrumItem>>(list.begin(), list.end()); };

  switch (pattern) {
    case AnimTouch::blow:
    case AnimTouch::x:
    case AnimTouch::plus: {
      const bool left = Draw(2) == 0;
      const DrumList list = pattern == AnimTouch::blow ? UtilDrums::getDrumArrayBlow(m, t, left, random)
                            : pattern == AnimTouch::x  ? UtilDrums::getDrumArrayX(m, t, left, random)
                                                       : UtilDrums::getDrumArrayPlus(m, t, left, random);
      if (list.empty()) co_return;
      const bool allAtOnce = Draw(2) == 0;
      for (const auto& pad : handles(list)) {
        light(pad);
        if (!allAtOnce) co_await WaitSeconds(kRippleStep);
        if (isNewAnim) co_return;
      }
      break;
    }
    case AnimTouch::arround: {
      for (const auto& pad : handles(UtilDrums::getDrumArrayRound(m, t, random))) {
        light(pad);
        co_await WaitSeconds(kRippleStep);
        if (isNewAnim) co_return;
      }
      break;
    }
    case AnimTouch::twolines: {
      DrumItem* up = UtilDrums::getTop(m, t);
      DrumItem* down = UtilDrums::getBottom(m, t);
      DrumList l1, r1, l2, r2;
      std::size_t n = 0;
      if (up) {
        l1 = UtilDrums::getDrumArrayLeft(m, up->idDrum);
        r1 = UtilDrums::getDrumArrayRight(m, up->idDrum);
        n = std::max(l1.size(), r1.size());
      }
      if (down) {
        l2 = UtilDrums::getDrumArrayLeft(m, down->idDrum);
        r2 = UtilDrums::getDrumArrayRight(m, down->idDrum);
        n = std::max(l2.size(), r2.size());
      }
      if (up) up->SetOnAnim();
      if (down) down->SetOnAnim();
      const bool allAtOnce = Draw(2) == 0;
      const std::array<std::vector<WeakHandle<DrumItem>>, 4> rows = {handles(l1), handles(r1), handles(l2),
                                                                     handles(r2)};
      for (std::size_t i = 0; i < n; ++i) {
        if (!allAtOnce) co_await WaitSeconds(kRippleStep);
        for (const auto& row : rows) {
          if (i < row.size()) light(row[i]);
        }
        if (isNewAnim) co_return;
      }
      break;
    }
  }
}

int DrumManager::Draw(int count) { return random ? random(count) : 0; }

DrumItem* DrumManager::FindPad(const std::string& idWithGroup) const {
  const auto found = drumList.find(idWithGroup);
  return found == drumList.end() ? nullptr : found->second;
}

void DrumManager::ShowPlayButton(bool show) {
  SetActive(btnPlay, show);
  SetActive(btnStop, !show);
}

void DrumManager::StopMusicSource() {
  if (sourcePlay && sourcePlay->IsPlaying()) sourcePlay->Stop();
}

bool DrumManager::IsRecording() const { return recordController && recordController->isRecording; }

}  // namespace dp
