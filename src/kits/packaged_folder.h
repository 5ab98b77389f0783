#pragma once

#include <string>
#include <string_view>

namespace dp {

// Where the packaged content folder lies. Packaged content is read-only and
// is read only through web requests of file:// addresses (packaged_content.h
// holds the paths inside it). Main thread only.
class PackagedFolder {
 public:
  // Made absolute, trailing separators dropped. The program sets it at
  // start-up (--content-dir or the folder beside the program).
  static void SetPath(const std::string& path);
  static const std::string& Path();
  // "file://" + the folder joined with relative.
  static std::string Url(std::string_view relative);
};

}  // namespace dp
