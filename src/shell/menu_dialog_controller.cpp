/*
 * Opens and closes the menu panel by switching its node on, firing the animator's triggers and
 * switching the node off once closing has ended.
 */
#include "shell/menu_dialog_controller.h"

#include "services/device/device.h"
#include "services/engine/node.h"
#include "services/ui/animator.h"

namespace dp {

MenuDialogController::MenuDialogController() {
  RegisterMethod("OnCloseComplete", [this] { OnCloseComplete(); });
}

void MenuDialogController::Start() {
  if (TextLabel* label = txtVersion.Get()) label->text = "Version " + Device::Instance().AppVersion();
}

void MenuDialogController::Open() {
  if (isShow) return;
  GetNode().SetActive(true);
  if (auto* animator = GetNode().Get<Animator>()) animator->SetTrigger("Open");
  isShow = true;
}

void MenuDialogController::Close() {
  if (!isShow) return;
  isShow = false;
  if (auto* animator = GetNode().Get<Animator>()) {
    animator->SetTrigger("Close");
  } else {
    // Without an animator no animation will report its end, so the node is switched off right
    // here.
    OnCloseComplete();
  }
}

void MenuDialogController::OnCloseComplete() { GetNode().SetActive(false); }

}  // namespace dp
