/*
 * Makes textures from decoded images and from image files, and keeps them for reuse. Both routes
 * go through Upload, which also hands the pixels to the canvas if there is one. A file moves from
 * a pending read in loading_ to an entry in resources_, where it stays, while Sweep removes
 * textures of images that have expired.
 */
#include "app/texture_cache.h"

#include <chrono>

#include "app/sdl_backend.h"
#include "services/engine/worker_pool.h"
#include "services/log/log.h"

namespace dp {

TextureCache::TextureCache(SDL_Renderer* renderer, std::string contentDir, SoftwareCanvas* canvas)
    : renderer_(renderer), canvas_(canvas), contentDir_(std::move(contentDir)) {}

SdlTexture TextureCache::Upload(const Image& image) {
  // SDL reads four bytes a pixel from the buffer, so a 100 × 50 image needs at least 20000. The
  // cast makes the product a size_t before it can overflow an int.
  if (image.IsEmpty() || image.rgba.size() < static_cast<std::size_t>(image.width) * image.height * 4) return nullptr;
  SdlTexture texture(
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, image.width, image.height));
  if (!texture) {
    Log::Error(std::string("Texture ") + std::to_string(image.width) + "x" + std::to_string(image.height) + ": " +
               SDL_GetError());
    return nullptr;
  }
  SDL_UpdateTexture(texture.get(), nullptr, image.rgba.data(), image.width * 4);
  SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(texture.get(), SDL_ScaleModeLinear);
  if (canvas_ != nullptr) canvas_->Keep(texture.get(), image);
  return texture;
}

SDL_Texture* TextureCache::ForImage(const std::shared_ptr<const Image>& image) {
  if (!image) return nullptr;
  auto found = images_.find(image.get());
  // Another image may have been made at the address of one that is gone.
  if (found != images_.end() && found->second.image.lock() == image) return found->second.texture.get();
  // The old texture lives until insert_or_assign below replaces it, so the new one cannot share
  // its address and its pixels are not the ones forgotten.
  if (found != images_.end() && canvas_ != nullptr) canvas_->Forget(found->second.texture.get());
  ImageEntry entry{image, Upload(*image)};
  SDL_Texture* texture = entry.texture.get();
  images_.insert_or_assign(image.get(), std::move(entry));
  return texture;
}

SDL_Texture* TextureCache::ForResource(const std::string& resource) {
  bool isLoading = false;
  return ForResource(resource, isLoading);
}

SDL_Texture* TextureCache::ForResource(const std::string& resource, bool& isLoading) {
  isLoading = false;
  if (resource.empty()) return nullptr;
  // A null entry counts as found, so a file that failed is not read again.
  if (auto found = resources_.find(resource); found != resources_.end()) return found->second.get();
  const std::string path = resource.starts_with("/") ? resource : contentDir_ + "/" + resource;
  auto loading = loading_.find(resource);
  if (loading == loading_.end()) {
    // The path is captured by copy because the task may run after this call has returned. It only
    // reads and decodes; the texture is made on the calling thread.
    std::packaged_task<Result<Image>()> read([path] { return LoadImageFile(path); });
    loading = loading_.emplace(resource, read.get_future()).first;
    // A pool that has shut down (only the main thread ends it, on the way
    // out) leaves the read to this thread.
    if (WorkerPool& pool = WorkerPool::Instance(); pool.IsStopping()) {
      read();
    } else {
      pool.Post(std::move(read));
    }
  }
  // A wait of zero seconds only polls. When waitsForFiles_ is set the check is skipped, and get()
  // below blocks until the read is done.
  if (!waitsForFiles_ && loading->second.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    isLoading = true;
    return nullptr;
  }
  Result<Image> image = loading->second.get();
  // get() can be called only once on a future, so the entry goes and resources_ answers from here
  // on.
  loading_.erase(loading);
  SdlTexture texture;
  if (image) {
    texture = Upload(*image);
  } else {
    Log::Error("Image not loaded " + path + ": " + image.error().message);
  }
  SDL_Texture* raw = texture.get();
  resources_.emplace(resource, std::move(texture));
  return raw;
}

SDL_Texture* TextureCache::White() {
  if (!white_) white_ = Upload(Image::Blank(1, 1, {1, 1, 1, 1}));
  return white_.get();
}

void TextureCache::Sweep() {
  std::erase_if(images_, [this](const auto& entry) {
    if (!entry.second.image.expired()) return false;
    if (canvas_ != nullptr) canvas_->Forget(entry.second.texture.get());
    return true;
  });
}

}  // namespace dp
