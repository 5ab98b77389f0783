#pragma once

#include <string>

#include "services/engine/node.h"
#include "services/engine/weak_handle.h"
#include "services/image/color.h"
#include "services/ui/button.h"
#include "services/ui/vec2.h"

namespace dp {

class Slider;
class TextLabel;

// What the dialogs of the board screen share: one look with the board (dark
// panels, bold white captions, the board's button colours) and one way to
// open and close. Main thread only.
namespace look {
inline const Color kBackdrop{0.02f, 0.02f, 0.05f, 0.72f};
inline const Color kPanel = Color::FromBytes(30, 33, 50);
inline const Color kPanelEdge = Color::FromBytes(70, 80, 120);
inline const Color kRow = Color::FromBytes(42, 46, 68);
inline const Color kText{1, 1, 1, 1};
inline const Color kDimText = Color::FromBytes(170, 175, 200);
inline const Color kAccent = Color::FromBytes(230, 90, 60);
inline const Color kGreen = Color::FromBytes(40, 150, 80);
inline const Color kRed = Color::FromBytes(190, 50, 50);
inline const Color kBlue = Color::FromBytes(70, 80, 120);
inline const Color kField = Color::FromBytes(14, 15, 24);
inline const Color kBalloon = Color::FromBytes(250, 205, 70);
}  // namespace look

// A button: a filled rectangle with a bold caption on its child "Label".
Button& AddTextButton(Node& parent, const char* name, Vec2 position, Vec2 size, const std::string& caption,
                      Color background, float fontSize = 34);

// A slider row of a dialog's side panel at height y: its caption at the left,
// the track name in the middle and a label for its value at the right, which
// value is set to.
Slider& AddSliderRow(Node& panel, const char* name, const char* caption, float y, WeakHandle<TextLabel>& value);

// A dialog named name: a dimmed backdrop over the whole canvas that takes
// every press, with the panel "Panel" of panelSize on it, hidden until it is
// opened. Its animator plays openTrigger (the panel grows in, the backdrop
// fades in) and "Close" (the reverse), which ends by calling OnCloseComplete
// on the dialog's components, so a dialog's controller sits on the dialog.
struct DialogNodes {
  Node& dialog;
  Node& panel;
};
DialogNodes AddDialog(Node& root, const char* name, Vec2 panelSize, const char* openTrigger = "Open");

// The panel's title at its top left and its close button "btnClose" at its
// top right.
Button& AddDialogHeader(Node& panel, const std::string& title);

}  // namespace dp
