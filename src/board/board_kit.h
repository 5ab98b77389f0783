#pragma once

#include <memory>
#include <optional>
#include <string>

#include "board/json_data.h"
#include "services/image/image.h"

namespace dp {

class ImageView;

// What the kit info panel shows of the kit in use.
struct BoardKitInfo {
  std::string nameKit;
  std::string autor;
  std::string urlYoutube;
  std::string urlFB;
};

// What the board asks of the kit catalogue, which sits above it: whether the
// catalogue has loaded, the active kit's document and sounds, and the looks of
// the kit in use. The catalogue implements it; the screen links the two.
// Main thread only.
class BoardKit {
 public:
  // The board waits until this holds before its first build.
  virtual bool IsKitListReady() const = 0;
  virtual std::optional<JsonData> GetJsonDataDrumKitActive() = 0;
  // The sound file of a combined id in the active kit, when it exists.
  virtual std::optional<std::string> GetClipDrumKitActive(const std::string& id) = 0;
  // Nothing when no kit is in use.
  virtual std::optional<BoardKitInfo> KitInUseInfo() = 0;
  // The kit in use's own skin of index 0..7, or nullptr: the pad then shows
  // the built-in skin.
  virtual std::shared_ptr<const Image> KitInUseSkin(int skinPad) = 0;
  // Puts the kit in use's icon (or iconDef) into image.
  virtual void ShowKitInUseIcon(ImageView& image, const std::shared_ptr<const Image>& iconDef) = 0;

 protected:
  ~BoardKit() = default;
};

}  // namespace dp
