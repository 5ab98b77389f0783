#pragma once

#include <string>

#include "services/image/image.h"
#include "services/result.h"

namespace dp {

// File, folder and image helpers of the kit library. They never raise for the
// common file errors (see each); they block the main thread, which alone may
// call them.
class UtilFile {
 public:
  // Nothing happens (false) when the folder is missing or has no file directly
  // inside it: sub-folders alone do not count. Otherwise the folder itself is
  // deleted with everything below it (true); a failed deletion is logged
  // (false). Callers that need the folder afterwards create it again.
  static bool DeleteAllFilesInDirectory(const std::string& dirPath);
  // False when source is missing (dest is then not created) or the copy
  // fails; otherwise dest is replaced. Nothing is logged.
  static bool Copy(const std::string& source, const std::string& dest);
  // Deletes the file when it exists; failures are swallowed.
  static void DeleteIfExits(const std::string& filePath);
  // Creates the folder with its missing parents; failures are swallowed.
  static void CreateDir(const std::string& path);

  // A new targetWidth × targetHeight image, each pixel the source sampled
  // bilinearly at u = x / targetWidth, v = y / targetHeight: no half-pixel
  // offset, so the first pixel samples the source at (0, 0).
  static Result<Image> ScaleTexture(const Image& source, int targetWidth, int targetHeight);
  // Encodes as PNG and replaces fullPath whole.
  static Status SaveTextureAsPNG(const Image& image, const std::string& fullPath);
};

}  // namespace dp
