/*
 * Builds paths under the data folder held by AppPaths and reads the temporary kit document from
 * there.
 */
#include "kits/app_utils.h"

#include "services/files/app_paths.h"
#include "services/files/files.h"
#include "services/json/json.h"

namespace dp {

void AppUtils::SetPersistentDataPath(const std::string& path) { AppPaths::SetPersistentDataPath(path); }

const std::string& AppUtils::PersistentDataPath() { return AppPaths::PersistentDataPath(); }

// With /d as the data folder this gives /d/data/, so a file name can be appended directly.
std::string AppUtils::GetFolderData() { return PersistentDataPath() + "/" + folder_data + "/"; }

std::string AppUtils::GetFolderFileSementara() { return GetFolderData() + fileSaveSementara; }

Result<std::optional<JsonData>> AppUtils::GetDataSaveTemp() {
  std::string path = GetFolderFileSementara();
  if (!Files::IsFile(path)) return std::optional<JsonData>();
  auto text = Files::ReadText(path, JsonLimits::kSmallDocumentBytes);
  if (!text) return std::unexpected(text.error());
  auto data = JsonData::Parse(*text);
  // The parser sees only the text, so the path is put in front of its message here.
  if (!data) return Fail(path + ": " + data.error().message);
  return std::optional<JsonData>(std::move(*data));
}

std::string AppUtils::GetDefaultKitFolder() { return Files::Join(PersistentDataPath(), kit_default_folder) + "/"; }

}  // namespace dp
