/*
 * Runs the dialog's open and closed state, its first-use tutorial, its promotion and its delete
 * question, and hands list, import and delete commands on to the KitController. Open activates the
 * node, shows the tutorial or, once that was finished, the promotion, then switches to the user
 * tab. With an animator, Close merely starts the closing animation; OnCloseComplete hides the node
 * and clears isShow. Linked nodes are looked up through weak handles at each use, and a missing
 * one skips its step.
 */
#include "kits/kit_dialog_controller.h"

#include <algorithm>
#include <cctype>

#include "kits/kit_controller.h"
#include "platform/ads_settings.h"
#include "platform/api_ads.h"
#include "platform/ask_ads.h"
#include "platform/prefs.h"
#include "platform/utils.h"
#include "services/device/device.h"
#include "services/engine/node.h"
#include "services/l10n/localization.h"
#include "services/log/log.h"
#include "services/ui/animator.h"
#include "services/ui/button.h"
#include "services/ui/image_view.h"
#include "services/ui/text_label.h"

namespace dp {
namespace {

// Equals the size of tutorBubbles; the two have to change together.
constexpr int kTutorSteps = 4;

std::string Lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

std::string KitDialogController::storeDetailsPrefix{ads_settings::kStoreDetailsPrefix};

KitDialogController::KitDialogController() {
  RegisterMethod("OnCloseComplete", [this] { OnCloseComplete(); });
  RegisterMethod("OnClickTutorInfo", [this] { OnClickTutorInfo(); });
}

void KitDialogController::Start() {
  if (Node* promo = objPromo.Get()) {
    if (auto* button = promo->Get<Button>()) {
      // The listener holds a weak handle, so a click after the controller is gone does nothing.
      WeakHandle<KitDialogController> self(this);
      button->onClick.AddListener([self] {
        if (self) self->OnClickPromo();
      });
    }
  }
}

void KitDialogController::OnClickPromo() {
  if (!customBanner) return;
  const std::string& com = customBanner->com;
  // Only the test uses lower case: "HTTP..." opens as it stands, while "com.example.app" is
  // appended to the store prefix.
  const std::string address = Lowered(com).starts_with("http") ? com : storeDetailsPrefix + com;
  if (auto opened = Device::Instance().OpenUrl(address); !opened) {
    Log::Warning("Promotion: cannot open " + address + ": " + opened.error().message);
  }
}

void KitDialogController::Open() {
  // OnEnable sets isShow too, so this test has to come before SetActive.
  if (isShow) return;
  GetNode().SetActive(true);
  if (auto* animator = GetNode().Get<Animator>()) animator->SetTrigger("Open");
  isShow = true;
  tutorIndex = 0;
  ShowTutor();
  OnClickUsersKits();
}

void KitDialogController::Close() {
  if (!isShow) return;
  if (auto* animator = GetNode().Get<Animator>()) {
    animator->SetTrigger("Close");
  } else {
    // Without an animator there is no closing animation to wait for.
    OnCloseComplete();
  }
  AskAds("banner", ApiAds::ShowBanner());
}

// Drops an unanswered delete question too, so it cannot reappear at the next opening.
void KitDialogController::OnCloseComplete() {
  OnClickCancelDelete();
  GetNode().SetActive(false);
  isShow = false;
}

void KitDialogController::ShowTutor() {
  Node* overlay = InfoKitParent.Get();
  if (Prefs::Current().GetInt("TutorInfosKit", 0) == 1) {
    if (overlay) overlay->SetActive(false);
    ShowCrossPromo();
    return;
  }
  if (overlay) overlay->SetActive(true);
  OnClickTutorInfo();
}

// Shows the bubble at tutorIndex, then advances. ShowTutor makes the first call with index 0, so
// bubbles 0 to 3 take four calls; the fifth finds 4 > 3, stores the tutorial as done and hides the
// overlay, and no bubble matches 4.
void KitDialogController::OnClickTutorInfo() {
  if (tutorIndex > kTutorSteps - 1) {
    SettingsStore& store = Prefs::Current();
    store.SetInt("TutorInfosKit", 1);
    if (auto flushed = store.Flush(); !flushed) Log::Error("Save TutorInfosKit: " + flushed.error().message);
    if (Node* overlay = InfoKitParent.Get()) overlay->SetActive(false);
  }
  for (std::size_t i = 0; i < tutorBubbles.size(); ++i) {
    if (Node* bubble = tutorBubbles[i].Get()) bubble->SetActive(tutorIndex == static_cast<int>(i));
  }
  tutorIndex += 1;
}

void KitDialogController::ShowCrossPromo() {
  Node* promo = objPromo.Get();
  // With no new record, a banner from an earlier opening stays in use.
  if (auto record = AskAds("promotion", ApiAds::cusBanner())) customBanner = std::move(*record);
  if (!promo) return;
  promo->SetActive(customBanner.has_value());
  if (!customBanner) return;
  if (!customBanner->title.empty() && promo->ChildCount() > 0) {
    if (auto* label = promo->Child(0).GetInChildren<TextLabel>()) label->text = customBanner->title;
  }
  auto image = Utils::GetTextureFromPath(customBanner->imgUrl);
  if (!image) {
    // The button was activated above, so it is hidden again when there is no picture.
    promo->SetActive(false);
    return;
  }
  if (auto* view = promo->Get<ImageView>()) view->image = std::move(image);
}

void KitDialogController::OnClickUsersKits() {
  if (KitController* kits = kitController.Get()) kits->OnClickUsersKits();
}

void KitDialogController::OnClickListKits() {
  if (KitController* kits = kitController.Get()) kits->OnClickListKits();
}

void KitDialogController::LoadKitFromDevice() {
  if (KitController* kits = kitController.Get()) kits->LoadKitFromDevice();
}

void KitDialogController::AskDeleteKit(const std::string& id) {
  KitController* kits = kitController.Get();
  ItemKit* kit = kits ? kits->GetKitFromID(id) : nullptr;
  Node* confirm = objConfirmDelete.Get();
  if (!kit || !confirm) return;
  idDelete = id;
  if (TextLabel* label = txtConfirmDelete.Get()) {
    label->text = "Delete the kit \"" + kit->nameKit + "\" and all its sounds?";
  }
  confirm->SetActive(true);
}

void KitDialogController::OnClickConfirmDelete() {
  // Copied first, because OnClickCancelDelete clears idDelete.
  const std::string id = idDelete;
  OnClickCancelDelete();
  if (KitController* kits = kitController.Get(); kits && !id.empty()) kits->OnClickDeleteKit(id);
}

void KitDialogController::OnClickCancelDelete() {
  idDelete.clear();
  if (Node* confirm = objConfirmDelete.Get()) confirm->SetActive(false);
}

}  // namespace dp
