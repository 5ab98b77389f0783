#pragma once

#include <array>
#include <optional>
#include <string>

#include "platform/custom_banner.h"
#include "services/engine/component.h"
#include "services/engine/weak_handle.h"

namespace dp {

class KitController;
class Node;
class TextLabel;

// The kit dialog: the user kit list and the server kit list of the catalogue
// as two tabs, the new-kit and import buttons, a four-step first-use tutorial
// ("TutorInfosKit") and a cross-promotion banner. The dialog controller opens
// and closes it; it always opens on the user tab. It counts as shown until its
// closing animation ends. Sits on the dialog's node with its animator
// ("Open", "Close"). Main thread only.
class KitDialogController : public Component {
 public:
  // --- links set up with the screen
  // Tutorial overlay, and its four bubbles in the order they show.
  WeakHandle<Node> InfoKitParent;
  std::array<WeakHandle<Node>, 4> tutorBubbles;
  WeakHandle<KitController> kitController;
  // A button whose first child shows the title; the button shows the image.
  WeakHandle<Node> objPromo;
  // The delete confirmation over the dialog, and the line where it asks.
  WeakHandle<Node> objConfirmDelete;
  WeakHandle<TextLabel> txtConfirmDelete;

  // The store's app-details page; a promoted package id follows it.
  static std::string storeDetailsPrefix;

  // --- state
  int tutorIndex = 0;
  std::optional<CustomBanner> customBanner;
  bool isShow = false;
  // The kit the confirmation asks about.
  std::string idDelete;

  KitDialogController();

  void Start() override;
  void OnEnable() override { isShow = true; }

  void Open();
  void Close();
  void OnCloseComplete();
  void ShowTutor();
  void OnClickTutorInfo();
  void ShowCrossPromo();
  void OnClickUsersKits();
  void OnClickListKits();
  // The import button: a kit archive picked on the device becomes a user kit.
  void LoadKitFromDevice();
  // The promotion banner's click: the store page of a package id, or the
  // address itself when it begins with "http" in any letter case.
  void OnClickPromo();
  // A user row's "Delete": asks before the kit and its folder go.
  void AskDeleteKit(const std::string& id);
  void OnClickConfirmDelete();
  void OnClickCancelDelete();
};

}  // namespace dp
