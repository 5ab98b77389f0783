#include "kits/packaged_folder.h"

#include <filesystem>
#include <system_error>

#include "services/files/files.h"

namespace dp {
namespace {

std::string& Folder() {
  static std::string folder;
  return folder;
}

}  // namespace

void PackagedFolder::SetPath(const std::string& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  // If no absolute path can be made, the text is used as given. "/a/./b/" becomes "/a/b", while
  // "/" alone keeps its slash.
  std::string text = error ? path : absolute.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  Folder() = text;
}

const std::string& PackagedFolder::Path() { return Folder(); }

std::string PackagedFolder::Url(std::string_view relative) { return "file://" + Files::Join(Folder(), relative); }

}  // namespace dp
