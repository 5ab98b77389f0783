#pragma once

#include <future>
#include <map>
#include <memory>
#include <string>

#include "app/sdl_handles.h"
#include "app/software_canvas.h"
#include "services/image/image.h"

namespace dp {

// Textures for the images the tree shows: decoded images by their pointer, and
// packaged resources by path (relative to the packaged content folder, or
// absolute), loaded once. A resource that cannot be loaded is logged once and
// drawn as its tint. When the window draws itself (canvas), the pixels of every
// texture made are handed to it. Main thread only.
class TextureCache {
 public:
  TextureCache(Renderer* renderer, std::string contentDir, SoftwareCanvas* canvas = nullptr);

  // Null when there is nothing to draw (the caller fills with the tint).
  Texture* ForImage(const std::shared_ptr<const Image>& image);
  Texture* ForResource(const std::string& resource);
  // Whether ForResource waits for a resource's file to be read and decoded.
  // When not, the first call sets that going on a thread of its own and
  // returns null with isLoading set until a later call finds it done: the
  // window loop reads input meanwhile instead of decoding pictures.
  void SetWaitsForFiles(bool waits) { waitsForFiles_ = waits; }
  Texture* ForResource(const std::string& resource, bool& isLoading);
  // A 1 × 1 white texture: tinted, it fills rectangles (rotation included).
  Texture* White();
  // Drops textures of images nobody holds any more.
  void Sweep();

 private:
  struct ImageEntry {
    std::weak_ptr<const Image> image;
    SdlTexture texture;
  };
  SdlTexture Upload(const Image& image);

  Renderer* renderer_;
  SoftwareCanvas* canvas_;
  std::string contentDir_;
  std::map<const Image*, ImageEntry> images_;
  std::map<std::string, SdlTexture> resources_;  // null: failed to load
  std::map<std::string, std::future<Result<Image>>> loading_;
  bool waitsForFiles_ = true;
  SdlTexture white_;
};

}  // namespace dp
