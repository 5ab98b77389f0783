#pragma once

#include <memory>
#include <string>

#include "services/engine/cloneable_component.h"
#include "services/image/color.h"
#include "services/image/image.h"

namespace dp {

// An image filling its node's rectangle, multiplied by a tint. The picture is
// either a decoded image (a kit's icon or skin read from disk) or the name of
// a packaged resource that the window loads; image wins when both are set.
// With neither, the rectangle is filled with the tint. Main thread only.
class ImageView : public CloneableComponent<ImageView> {
 public:
  std::string resource;
  std::shared_ptr<const Image> image;
  Color color{1, 1, 1, 1};
  // Keeps the picture's proportions inside the rectangle.
  bool preserveAspect = false;
  // Takes presses without acting on them, so that what lies under it (the
  // board under a dialog's backdrop) gets none.
  bool blocksPointer = false;
};

}  // namespace dp
