/*
 * Builds the tutorial's balloons and registers them with the dialog controller, which decides what
 * is shown. Everything starts hidden except the edit balloon's own flag. The order of the table
 * matters, because a balloon's index there is also its slot in tutorBalloons.
 */
#include "app/screens/tutorial_overlay.h"

#include "app/screen_layout.h"
#include "app/screens/dialog_layout.h"
#include "services/ui/button.h"
#include "services/ui/image_view.h"
#include "shell/dialog_controller.h"

namespace dp {
namespace {

// Between the top bar and the centres of the top row of pads.
constexpr float kUnderBarY = 215;
// Between the centres of the top and the middle row.
constexpr float kBetweenRowsY = 0;

struct Balloon {
  const char* name;
  float x;
  float y;
  const char* text;
};

Node& AddBalloon(Node& group, const Balloon& balloon, DialogController& dialogs) {
  Node& node = AddBox(group, balloon.name, {balloon.x, balloon.y}, {1180, 96});
  node.Add<ImageView>().color = look::kBalloon;
  AddLabel(AddBox(node, "Text", {0, 14}, {1140, 56}), balloon.text, 30, look::kField, true);
  AddLabel(AddBox(node, "Hint", {0, -30}, {1140, 30}), "tap here to go on", 24, Color::FromBytes(90, 70, 20));
  // Every balloon calls the same handler and says nothing about which one was tapped, so the
  // current step has to be known by the dialog controller.
  node.Add<Button>().onClick.AddListener([&dialogs] { dialogs.OnClickTutorialFirst(); });
  node.SetActive(false);
  return node;
}

}  // namespace

Node& BuildTutorialOverlay(Node& root, DialogController& dialogs) {
  Node& overlay = root.AddChild("TutorialFirst");
  Node& first = overlay.AddChild("Group2");
  Node& second = overlay.AddChild("Group1");
  const Balloon board[] = {
      {"Balao1", 0, kBetweenRowsY, "Tap the pads to play. Loop pads play on until their STOP."},
      {"Balao2", -60, kUnderBarY, "PADS 1 and PADS 2 switch between the two groups of pads."},
      {"Balao3", 360, kUnderBarY, "REC records what you play; STOP ends the recording."},
      {"Balao1", 200, kUnderBarY, "KITS shows your kits and the kits on the server."},
      {"Balao2", 360, kUnderBarY, "EDIT changes your kit: its name, its icon and its pads."},
      {"Balao3", 360, kUnderBarY, "The menu (or the back key) has volume, kits and exit."},
  };
  for (std::size_t i = 0; i < std::size(board); ++i) {
    // Entries 0 to 2 go to the first group and 3 to 5 to the second. Names repeat between groups,
    // so the index tells balloons apart: slot 3 is the second group's "Balao1".
    dialogs.tutorBalloons.at(i) = &AddBalloon(i < 3 ? first : second, board[i], dialogs);
  }
  Node& edit = overlay.AddChild("Group3");
  AddBalloon(edit, {"Balao1", 0, kBetweenRowsY, "Edit mode: tap a pad to change it, DONE when you are finished."},
             dialogs);
  // This balloon has no slot in tutorBalloons, so it is made active here and appears as soon as
  // its group and the overlay do.
  edit.Child(0).SetActive(true);
  dialogs.tutorGroups[DialogController::kBoardFirst] = &first;
  dialogs.tutorGroups[DialogController::kBoardNext] = &second;
  dialogs.tutorGroups[DialogController::kEditGroup] = &edit;
  first.SetActive(false);
  second.SetActive(false);
  edit.SetActive(false);
  overlay.SetActive(false);
  return overlay;
}

}  // namespace dp
