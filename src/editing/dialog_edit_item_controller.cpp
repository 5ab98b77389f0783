/*
 * Shows one pad's settings, lets them be tried out and writes them into the kit's document on
 * closing. Open remembers the pad in shownPad_ and ShowPad fills the controls from it; ApplyToKit
 * later saves to that same pad. Previews instead play the pad currently selected on the board,
 * with the unsaved shaping and layers loaded into the audio for the time being. A picked sound
 * file goes to PadSoundReplacer together with the pad that was shown when the pick began.
 */
#include "editing/dialog_edit_item_controller.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "board/board_edit_mode.h"
#include "board/board_pads.h"
#include "board/drum_item.h"
#include "board/json_data_ext.h"
#include "board/logic_drum_audio.h"
#include "board/native_audio_android.h"
#include "editing/pad_layers_panel.h"
#include "editing/pad_midi_learn.h"
#include "editing/pad_shaping_panel.h"
#include "editing/pad_sound_replacer.h"
#include "kits/item_kit.h"
#include "kits/kit_controller.h"
#include "platform/api_ads.h"
#include "platform/ask_ads.h"
#include "services/device/device.h"
#include "services/device/file_picker.h"
#include "services/engine/node.h"
#include "services/engine/task_waits.h"
#include "services/files/files.h"
#include "services/log/log.h"
#include "services/ui/animator.h"
#include "services/ui/image_view.h"
#include "services/ui/slider.h"
#include "services/ui/text_input.h"
#include "services/ui/text_label.h"

namespace dp {
namespace {

constexpr int kSkinCount = 8;

// The lambda takes unsigned char because toupper is undefined for negative char values.
std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

}  // namespace

DialogEditItemController::DialogEditItemController() {
  RegisterMethod("OnCloseComplete", [this] { OnCloseComplete(); });
}

// The pad selected on the board, which can differ from shownPad_ while the dialog is open.
DrumItem* DialogEditItemController::EditedPad() const {
  const BoardEditMode* board = boardEditMode.Get();
  return board ? board->drumEdit.Get() : nullptr;
}

ItemKit* DialogEditItemController::KitInUse() const {
  KitController* kits = kitController.Get();
  return kits ? kits->GetKitInUse() : nullptr;
}

// The kit's own skin image wins; without one the built-in skin of that index.
void DialogEditItemController::ShowSkin(Node* image, int index) const {
  if (!image) return;
  auto* view = image->Get<ImageView>();
  if (!view) return;
  ItemKit* kit = KitInUse();
  std::shared_ptr<const Image> own = kit ? kit->GetTextureSkin(index) : nullptr;
  if (own) {
    view->image = std::move(own);
    return;
  }
  // Clearing the kit's image lets the built-in resource take its place; an index out of range
  // leaves the resource unchanged.
  view->image.reset();
  if (const BoardPads* board = boardPads.Get(); board && index >= 0 && index < kSkinCount)
    view->resource = board->skinPadsDefault[static_cast<std::size_t>(index)];
}

void DialogEditItemController::ShowLoopMark() {
  Node* button = btnLoopSound.Get();
  // The mark is the button's second child, so a button with fewer than two children is left alone.
  if (!button || button->ChildCount() < 2) return;
  Node& mark = button->Child(1);
  if (auto* image = mark.Get<ImageView>()) image->color = isLoop ? cekSprite : nocekSprite;
  if (auto* label = mark.GetInChildren<TextLabel>()) label->text = isLoop ? "ON" : "OFF";
}

void DialogEditItemController::Open() {
  const BoardEditMode* board = boardEditMode.Get();
  DrumItem* pad = EditedPad();
  if (!board || !board->isEdit || !pad || isShow) return;
  Node& node = GetNode();
  node.SetActive(true);
  if (auto* animator = node.Get<Animator>()) animator->SetTrigger("Open");
  // Held weakly for the whole time the dialog is up, so later steps keep to this pad and notice
  // when it is gone.
  shownPad_ = pad;
  ShowPad(*pad);
  isShow = true;
  if (Node* images = padsImage.Get()) {
    for (std::size_t i = 0; i < images->ChildCount(); ++i) ShowSkin(&images->Child(i), static_cast<int>(i));
  }
  if (PadMidiLearn* learn = midiLearn.Get()) learn->Show(pad->idWithGroup());
}

void DialogEditItemController::ShowPad(DrumItem& pad) {
  if (TextLabel* label = txtTitile.Get()) label->text = Upper(pad.idWithGroup());
  // The text and the volume are set without notifying, so filling the dialog does not run the
  // change listeners as if the user had edited something.
  if (TextInput* input = inputText.Get()) input->SetTextWithoutNotify(pad.text());
  idColor = pad.color();
  isLoop = pad.loop();
  ShowSkin(imageSkin.Get(), idColor);
  if (Slider* slider = slideVolume.Get()) slider->SetValueWithoutNotify(pad.volume);
  ShowLoopMark();
  // Nothing has been previewed for this pad yet, so the first preview compares against the
  // document's entry.
  previewed_.reset();
  if (PadShapingPanel* shaping = shapingPanel.Get()) {
    const ItemKit* kit = KitInUse();
    // The document has to outlive entry, which is looked up inside it. A pad without an entry is
    // shown with default shaping.
    std::optional<JsonData> document = kit ? kit->GetDataKitJson() : std::nullopt;
    const JsonItemPad* entry = document ? JsonDataExt::GetPad(*document, pad.id(), pad.idGroup) : nullptr;
    KitController* kits = kitController.Get();
    const std::string path = kits ? kits->GetClipDrumKitActive(pad.idWithGroup()).value_or("") : "";
    shaping->Show(entry ? *entry : JsonItemPad{}, path);
  }
  if (PadLayersPanel* layers = layersPanel.Get(); layers && KitInUse()) layers->ShowPadOf(*KitInUse(), pad);
}

// Fills the dialog from the pad again, replacing the text, colour and loop choices not yet
// applied.
void DialogEditItemController::Refresh() {
  DrumItem* pad = shownPad_.Get();
  if (isShow && pad) ShowPad(*pad);
}

void DialogEditItemController::Close() {
  if (!isShow) return;
  // The order counts: ApplyToKit needs isShow still true and reads the layers panel, so it runs
  // before that panel is hidden and before OnCloseComplete clears the flag.
  StopTestLoop();
  if (PadMidiLearn* learn = midiLearn.Get()) learn->Cancel();
  ApplyToKit();
  if (PadLayersPanel* layers = layersPanel.Get()) layers->Hide();
  if (auto* animator = GetNode().Get<Animator>()) {
    animator->SetTrigger("Close");
  } else {
    OnCloseComplete();
  }
  AskAds("banner", ApiAds::ShowBanner());
}

void DialogEditItemController::ApplyToKit() {
  if (!isShow) return;
  // The pad the dialog shows: a strike of another pad (a key, a MIDI note)
  // selects that one while this dialog is still up.
  DrumItem* pad = shownPad_.Get();
  ItemKit* kit = KitInUse();
  std::optional<JsonData> document = kit ? kit->GetDataKitJson() : std::nullopt;
  if (document && pad) {
    // A control that isn't linked falls back to the pad's current value. The volume is cut, not
    // rounded: 72.6 is stored as 72, and the pad then gets 72 too.
    const float volume = slideVolume ? slideVolume->Value() : pad->volume;
    const std::string text = inputText ? inputText->Text() : pad->text();
    // The document stores whole percents; the pad takes the same whole value.
    const int vol = static_cast<int>(volume);
    // Without an entry for this pad the document's values stay as they are, while the pad on the
    // board still takes the dialog's loop, text, colour and volume.
    if (JsonItemPad* entry = JsonDataExt::GetPad(*document, pad->id(), pad->idGroup)) {
      entry->vol = vol;
      entry->color = idColor;
      entry->text = text;
      entry->loop = isLoop;
      // The panels write into the entry before it goes to SetShaping, so the audio gets the same
      // values the document saves.
      if (const PadShapingPanel* shaping = shapingPanel.Get()) shaping->ApplyTo(*entry);
      if (const PadLayersPanel* layers = layersPanel.Get()) layers->ApplyTo(*entry);
      if (LogicDrumAudio* audio = logicDrumAudio.Get()) audio->SetShaping(pad->idWithGroup(), *entry);
      pad->choke = entry->choke;
    }
    pad->SetLoop(isLoop);
    pad->SetText(text);
    pad->SetColor(idColor);
    pad->volume = static_cast<float>(vol);
    // Saved only after all fields are set, so one "pad ..." change covers the whole edit.
    kit->SaveKitJson(document, "pad " + pad->idWithGroup());
    KitController* kits = kitController.Get();
    LogicDrumAudio* audio = logicDrumAudio.Get();
    if (kits && audio) {
      const std::string id = pad->idWithGroup();
      // Comes after SetShaping and SetLoop, so the sound is loaded with the new shaping and loop
      // state already in place.
      audio->LoadAudio(kits->GetClipDrumKitActive(id).value_or(""), id, pad->loop());
      NativeAudioAndroid::RestartAudioStream();
    }
  }
}

void DialogEditItemController::OnCloseComplete() {
  GetNode().SetActive(false);
  isShow = false;
}

// The pad changes at once, so the next preview uses the new volume; the document gets it in
// ApplyToKit.
void DialogEditItemController::OnChangeVol() {
  DrumItem* pad = shownPad_.Get();
  if (pad && slideVolume) pad->volume = slideVolume->Value();
}

void DialogEditItemController::OnClickCekLoop() {
  isLoop = !isLoop;
  ShowLoopMark();
}

// Changes only the dialog's choice and its preview image; the pad takes the colour in ApplyToKit.
void DialogEditItemController::OnClickPadsImage(int id) {
  idColor = id;
  ShowSkin(imageSkin.Get(), idColor);
}

void DialogEditItemController::OnClickPlay() {
  DrumItem* pad = EditedPad();
  if (!pad) return;
  // Remembered because a looping preview doesn't end by itself; Close stops it through
  // StopTestLoop.
  if (pad->loop()) testLoop_ = pad;
  // When the sound had to be loaded again, playing is left to PlayAfterReload, which waits first.
  if (ReloadShapedForPreview(*pad)) {
    StartTask(PlayAfterReload());
    return;
  }
  pad->PlaySound(PreviewStrength());
}

// Full strength unless a layers panel supplies its own.
float DialogEditItemController::PreviewStrength() const {
  const PadLayersPanel* layers = layersPanel.Get();
  return layers ? layers->PreviewStrength() : 1.0f;
}

void DialogEditItemController::StopTestLoop() {
  DrumItem* pad = testLoop_.Get();
  // Forgotten before stopping, so a second call finds no pad to stop.
  testLoop_ = {};
  if (pad) pad->Stop();
}

// Returns true only if the sound was loaded again. The panels' values are applied to a copy of the
// entry and nothing is saved, so the kit stays unchanged until ApplyToKit.
bool DialogEditItemController::ReloadShapedForPreview(DrumItem& pad) {
  const PadShapingPanel* shaping = shapingPanel.Get();
  const ItemKit* kit = KitInUse();
  KitController* kits = kitController.Get();
  LogicDrumAudio* audio = logicDrumAudio.Get();
  std::optional<JsonData> document = kit ? kit->GetDataKitJson() : std::nullopt;
  const JsonItemPad* entry = document ? JsonDataExt::GetPad(*document, pad.id(), pad.idGroup) : nullptr;
  if ((!shaping && !layersPanel) || !kits || !audio || !entry) return false;
  JsonItemPad shaped = *entry;
  if (shaping) shaping->ApplyTo(shaped);
  if (const PadLayersPanel* layers = layersPanel.Get()) layers->ApplyTo(shaped);
  // The pad as loaded: its last preview, or else the document's entry.
  if (shaped == previewed_.value_or(*entry)) return false;
  previewed_ = shaped;
  const std::string id = pad.idWithGroup();
  audio->SetShaping(id, shaped);
  audio->LoadAudio(kits->GetClipDrumKitActive(id).value_or(""), id, pad.loop());
  NativeAudioAndroid::RestartAudioStream();
  return true;
}

Task DialogEditItemController::PlayAfterReload() {
  co_await WaitSeconds(kPreviewReloadSeconds);
  // The pad is looked up again after the wait, as the selection may have changed or the pad may be
  // gone.
  if (DrumItem* pad = EditedPad()) pad->PlaySound(PreviewStrength());
}

void DialogEditItemController::OnClickLoadFromFolder() {
  FilePicker& picker = FilePicker::Current();
  if (!picker.ReadyToPick()) return;
  // Inside the development editor only WAV files are offered.
  const std::string types = Device::Instance().IsPreview() ? "wav" : "mp3,wav,ogg";
  WeakHandle<DialogEditItemController> self(this);
  // The sound goes to the pad the dialog showed when the pick began: the
  // picker may answer after another pad was struck and selected.
  WeakHandle<DrumItem> pad(shownPad_.Get() ? shownPad_.Get() : EditedPad());
  // Both handles are weak, so an answer that arrives after the dialog or the pad is gone is
  // dropped.
  picker.PickFile(types, [self, pad](std::optional<std::string> path) {
    DialogEditItemController* dialog = self.Get();
    if (!dialog) return;
    if (!path) {
      Log::Info("Operation cancelled");
      return;
    }
    if (DrumItem* target = pad.Get()) dialog->OnPicked(*path, *target);
  });
}

void DialogEditItemController::OnPicked(const std::string& path, DrumItem& pad) {
  // The file is checked before the replacer is called: without a kit in use or an existing file,
  // the pad keeps its sound.
  if (!KitInUse()) return;
  if (!Files::IsFile(path)) return;
  AskAds("banner", ApiAds::HideBanner());
  if (PadSoundReplacer* replacer = padSoundReplacer.Get()) replacer->Replace(path, pad);
}

}  // namespace dp
