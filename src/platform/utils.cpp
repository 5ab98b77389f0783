/*
 * Loads picture files as shared, read-only images.
 */
#include "platform/utils.h"

#include "services/files/files.h"
#include "services/log/log.h"

namespace dp {

std::shared_ptr<const Image> Utils::GetTextureFromPath(const std::optional<std::string>& path) {
  // The test for an absent path comes first because the other two dereference it.
  if (!path || path->empty() || !Files::IsFile(*path)) return nullptr;
  auto image = LoadImageFile(*path);
  if (!image) {
    Log::Error("GetTextureFromPath " + *path + ": " + image.error().message);
    return nullptr;
  }
  return std::make_shared<const Image>(std::move(*image));
}

}  // namespace dp
