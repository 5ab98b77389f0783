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
  // A second line: the kit a take was played on.
  WeakHandle<TextLabel> subtitle;
  WeakHandle<ImageView> icon;
  // Shown while the row's item is locked, and while it downloads.
  WeakHandle<Node> lock;
  WeakHandle<Node> loading;
  WeakHandle<Button> btnUse;
  WeakHandle<Button> btnPlay;
  WeakHandle<Button> btnDelete;
  WeakHandle<Button> btnShare;
};

}  // namespace dp
