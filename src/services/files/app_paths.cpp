#include "services/files/app_paths.h"

namespace dp {
namespace {

std::string& DataPath() {
  static std::string path;
  return path;
}

}  // namespace

void AppPaths::SetPersistentDataPath(const std::string& path) {
  std::string trimmed = path;
  // "/" alone stays: it is the root, not a trailing separator.
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  DataPath() = trimmed;
}

const std::string& AppPaths::PersistentDataPath() { return DataPath(); }

}  // namespace dp
