#pragma once

#include <memory>
#include <optional>
#include <string>

#include "services/image/image.h"

namespace dp {

// Picture loading for promotion images that the Java side leaves on the
// device. Main thread only.
class Utils {
 public:
  // The PNG or JPEG file at path; nothing when path is absent or no file is
  // there, nothing with an error in the log when it does not decode.
  static std::shared_ptr<const Image> GetTextureFromPath(const std::optional<std::string>& path);
};

}  // namespace dp
