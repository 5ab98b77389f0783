#pragma once

#include "services/engine/component.h"
#include "services/engine/weak_handle.h"

namespace dp {

class Button;
class ImageView;
class Node;
class TextLabel;

// The parts of a list row (or a list's button) that its list controller fills
// in: the screen that builds the row template puts this on the row's node and
// links the parts that row has; the others stay empty, and a row without it
// shows only what the controller sets on the row's own node. So a renamed
// node in a screen cannot quietly unhook a list. Main thread only.
class ListRow : public Component {
 public:
  WeakHandle<TextLabel> title;
  // A second line: the kit a take was played on, a kit's author.
  WeakHandle<TextLabel> subtitle;
  WeakHandle<ImageView> icon;
  // Shown while the row's item is locked, and while it downloads.
  WeakHandle<Node> lock;
  WeakHandle<Node> loading;
  // Shown once the row's item is on the device (a server kit downloaded).
  WeakHandle<Node> used;
  WeakHandle<Button> btnUse;
  WeakHandle<Button> btnPlay;
  WeakHandle<Button> btnDelete;
  WeakHandle<Button> btnShare;
  // A kit shared as a drumkit of other drum programs.
  WeakHandle<Button> btnShareDrumkit;
  WeakHandle<Button> btnDownload;
  // The item's video and social pages.
  WeakHandle<Button> btnYoutube;
  WeakHandle<Button> btnFacebook;
  // A take's MIDI export and quantize.
  WeakHandle<Button> btnExportMidi;
  WeakHandle<Button> btnQuantize;
};

}  // namespace dp
