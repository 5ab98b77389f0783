/*
 * Opens and closes the volume panel by switching its node and animation triggers, with isShow
 * guarding against a repeated open or close.
 */
#include "shell/change_vol_setting_controller.h"

#include "board/board_edit_mode.h"
#include "platform/api_ads.h"
#include "platform/ask_ads.h"
#include "services/engine/node.h"
#include "services/log/log.h"
#include "services/ui/animator.h"

namespace dp {
namespace {

void Banner(bool show) { AskAds("banner", show ? ApiAds::ShowBanner() : ApiAds::HideBanner()); }

}  // namespace

ChangeVolSettingController::ChangeVolSettingController() {
  RegisterMethod("OnCloseComplete", [this] { OnCloseComplete(); });
}

void ChangeVolSettingController::Open() {
  const BoardEditMode* board = boardEditMode.Get();
  if ((board && board->isEdit) || isShow) return;
  Banner(false);
  GetNode().SetActive(true);
  if (auto* animator = GetNode().Get<Animator>()) animator->SetTrigger("Show");
  isShow = true;
}

void ChangeVolSettingController::Close() {
  // Without this check, closing all dialogs would bring up the banner even when this panel was not
  // open.
  if (!isShow) return;
  isShow = false;
  if (auto* animator = GetNode().Get<Animator>()) {
    animator->SetTrigger("Close");
  } else {
    // With no animator there is no closing animation to wait for, so the node is switched off at
    // once.
    OnCloseComplete();
  }
  Banner(true);
}

void ChangeVolSettingController::OnCloseComplete() { GetNode().SetActive(false); }

}  // namespace dp
