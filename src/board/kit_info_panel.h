#pragma once

#include <memory>

#include "board/board_links.h"
#include "services/engine/tracked.h"
#include "services/engine/weak_handle.h"
#include "services/image/image.h"

namespace dp {

class Button;
class ImageView;
class TextLabel;

// The kit info panel of the board's top bar: the name, author and icon of the
// kit in use, and its two links, enabled only when the kit has them.
// Main thread only.
class KitInfoPanel : public Tracked {
 public:
  explicit KitInfoPanel(const BoardLinks& links) : links_(links) {}
  KitInfoPanel(const KitInfoPanel&) = delete;
  KitInfoPanel& operator=(const KitInfoPanel&) = delete;

  // --- links set up with the screen
  WeakHandle<TextLabel> lblKitName;
  WeakHandle<TextLabel> lblAuthor;
  WeakHandle<ImageView> iconKit;
  WeakHandle<Button> btnFb;
  WeakHandle<Button> btnYoutube;
  std::shared_ptr<const Image> iconKitDef;

  void UpdateKitInfo();
  void OnChangeIconKit();
  void OnClickYoutube();
  void OnClickFacebook();

 private:
  void OpenKitLink(bool youtube);

  const BoardLinks& links_;
};

}  // namespace dp
