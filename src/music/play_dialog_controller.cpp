/*
 * Runs a dialog with song, recorded and MIDI tabs and a promotion picture. Open activates the
 * node, asks for the ad banner to be hidden and goes through ShowTab, which also fetches a fresh
 * promotion. Close asks for the banner back and fires the closing trigger; the node itself goes
 * inactive in OnCloseComplete, which is reached by its registered name. While the MIDI tab is
 * busy, both ShowTab and Close refuse with a toast. ShowCrossPromo leaves its result in
 * customBanner, which a later click on the picture opens.
 */
#include "music/play_dialog_controller.h"

#include <algorithm>
#include <cctype>

#include "music/tab_helpers.h"
#include "music/tab_midi_controller.h"
#include "music/tab_songs_controller.h"
#include "platform/ads_settings.h"
#include "platform/api_ads.h"
#include "platform/ask_ads.h"
#include "platform/toast.h"
#include "platform/utils.h"
#include "services/device/device.h"
#include "services/l10n/localization.h"
#include "services/ui/animator.h"
#include "services/ui/button.h"
#include "services/ui/image_view.h"
#include "services/ui/text_label.h"

#include "recording/tab_record_controller.h"

namespace dp {
namespace {

constexpr Color kTabSelected = Color::FromBytes(0x8C, 0x88, 0x88);
constexpr Color kTabNormal{1, 1, 1, 1};

template <class T>
Node* NodeOf(const WeakHandle<T>& handle) {
  T* target = handle.Get();
  return target ? &target->GetNode() : nullptr;
}

}  // namespace

PlayDialogController::PlayDialogController() : storeDetailsPrefix(ads_settings::kStoreDetailsPrefix) {
  RegisterMethod("ShowTab", [this](const std::string& tab) { ShowTab(tab); });
  RegisterMethod("OnCloseComplete", [this] { OnCloseComplete(); });
}

// A missing MIDI tab counts as not busy, so it cannot block switching or closing.
bool PlayDialogController::IsMidiBusy() const {
  const TabMidiController* midi = tabMidiController.Get();
  return midi && midi->isBusy;
}

void PlayDialogController::Trigger(const char* name) {
  if (auto* animator = GetNode().Get<Animator>()) animator->SetTrigger(name);
}

void PlayDialogController::Open() {
  if (isShow) return;
  GetNode().SetActive(true);
  Trigger("Open");
  isShow = true;
  // The click listener is added on the first opening alone; one more per opening would open the
  // address several times for a single click. The flag is set even when no promotion node or
  // button is found, so the binding is not tried again.
  if (!isPromoBound_) {
    isPromoBound_ = true;
    if (Node* promo = objPromo.Get()) {
      if (auto* button = promo->Get<Button>()) {
        WeakHandle<PlayDialogController> self(this);
        button->onClick.AddListener([self] {
          if (auto* dialog = self.Get()) dialog->OnClickPromo();
        });
      }
    }
  }
  AskAds("banner", ApiAds::HideBanner());
  ShowTab("Song");
}

void PlayDialogController::ShowTabNode(Node* tab, bool shown) {
  if (tab) tab->SetActive(shown);
}

void PlayDialogController::TintTabButton(const WeakHandle<Node>& tabButton, bool selected) {
  Node* button = tabButton.Get();
  if (!button) return;
  ImageView* image = button->Get<ImageView>();
  // The tint goes to the image on the button's own node, or failing that to one among its
  // children.
  if (!image) image = button->GetInChildren<ImageView>();
  if (image) image->color = selected ? kTabSelected : kTabNormal;
}

void PlayDialogController::ShowTab(const std::string& tab) {
  if (IsMidiBusy()) {
    Toast::Show("Please wait");
    return;
  }
  // Refreshed before the name is checked: an unknown tab name still renews the promotion, then
  // returns with openTab and the tabs unchanged.
  ShowCrossPromo();
  OpenTab shown;
  if (tab == "Song") {
    shown = OpenTab::Song;
  } else if (tab == "Recorded") {
    shown = OpenTab::Recorded;
  } else if (tab == "Midi") {
    shown = OpenTab::Midi;
  } else {
    return;
  }
  openTab = shown;
  // The shown tab last, so that its first showing starts it after the others
  // have gone.
  Node* song = NodeOf(tabSongsController);
  Node* recorded = NodeOf(tabRecordController);
  Node* midi = NodeOf(tabMidiController);
  ShowTabNode(song, false);
  ShowTabNode(recorded, false);
  ShowTabNode(midi, false);
  // MIDI is what remains after the other two cases. A tab that is gone gives a null node, which
  // ShowTabNode skips.
  ShowTabNode(shown == OpenTab::Song ? song : shown == OpenTab::Recorded ? recorded : midi, true);
  if (Node* import = btnOpenSongLocal.Get()) import->SetActive(shown == OpenTab::Song);
  TintTabButton(btnTabSongs, shown == OpenTab::Song);
  TintTabButton(btnTabRecorded, shown == OpenTab::Recorded);
  TintTabButton(btnTabMidi, shown == OpenTab::Midi);
}

void PlayDialogController::ShowCrossPromo() {
  // An ask that yields nothing and an answer without a banner both end as an empty customBanner,
  // which hides the picture.
  customBanner = AskAds("promotion", ApiAds::cusBanner()).value_or(std::nullopt);
  Node* promo = objPromo.Get();
  if (!promo) return;
  promo->SetActive(customBanner.has_value());
  if (!customBanner) return;
  if (!customBanner->title.empty() && promo->ChildCount() > 0) {
    if (auto* label = promo->Child(0).Get<TextLabel>()) label->text = customBanner->title;
  }
  // Without a picture the node is hidden again, although it was activated above.
  auto image = Utils::GetTextureFromPath(customBanner->imgUrl);
  if (!image) {
    promo->SetActive(false);
    return;
  }
  if (auto* view = promo->Get<ImageView>()) view->image = std::move(image);
}

void PlayDialogController::OnClickPromo() {
  if (!customBanner) return;
  const std::string& com = customBanner->com;
  std::string lower = com;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // The lower-case copy serves the test alone, so "HTTP" in capitals also counts as a full address
  // and is opened with its own spelling. Other text, such as "com.example.app", is appended to
  // storeDetailsPrefix.
  const std::string address = lower.starts_with("http") ? com : storeDetailsPrefix + com;
  if (auto opened = Device::Instance().OpenUrl(address); !opened) Log::Warning(opened.error().message);
}

void PlayDialogController::Close() {
  // Checked before isShow, so a busy MIDI tab brings the toast even when the dialog is already
  // closed.
  if (IsMidiBusy()) {
    Toast::Show("Please wait");
    return;
  }
  if (!isShow) return;
  isShow = false;
  AskAds("banner", ApiAds::ShowBanner());
  Trigger("Close");
}

void PlayDialogController::OnCloseComplete() { GetNode().SetActive(false); }

}  // namespace dp
