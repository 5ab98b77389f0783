/*
 * Flattens the staging tree into numbered files and writes a JSON list that says where each
 * belongs. BuildInstallList empties the target folder, walks the sorted folders and files, copies
 * what passes the extension filter and records each copy. The list is written last, so it appears
 * only after the copies have succeeded.
 */
#include "content/install_list.h"

#include <algorithm>
#include <array>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/generate.h"
#include "content/writers.h"
#include "platform/packaged_content.h"

namespace dp::content {
namespace {

namespace fs = std::filesystem;

// Directory iteration has no defined order, and the file numbers depend on it, hence the sort.
// Errors are thrown as filesystem_error, which BuildInstallList catches.
std::vector<fs::path> Sorted(const fs::path& folder, bool folders) {
  std::vector<fs::path> entries;
  for (const auto& entry : fs::directory_iterator(folder))
    if (folders ? entry.is_directory() : entry.is_regular_file()) entries.push_back(entry.path());
  std::sort(entries.begin(), entries.end());
  return entries;
}

// Only the last extension counts, and case matters: "x.mid.bytes" passes as ".bytes", "x.PNG" does
// not.
bool Installable(const fs::path& file) {
  constexpr std::array<std::string_view, 7> kExtensions = {".png", ".jpg", ".txt", ".bytes", ".mp3", ".wav", ".ogg"};
  std::string extension = file.extension().string();
  return std::find(kExtensions.begin(), kExtensions.end(), extension) != kExtensions.end();
}

}  // namespace

std::string InstallDestination(const std::string& folderName) {
  constexpr std::array<std::string_view, 4> kSoundFolders = {"crash", "drum", "edm drum", "tambourine"};
  if (std::find(kSoundFolders.begin(), kSoundFolders.end(), folderName) != kSoundFolders.end())
    return "sounds/" + folderName;
  // Names without a rule, such as "songs" or "KitDefault", are returned unchanged.
  if (folderName == "Dangdut1") return "Midis/Dangdut_1";
  return folderName;
}

Status BuildInstallList(const fs::path& staging, const fs::path& content) {
  fs::path files = content / packaged::kFilesFolder;
  if (auto reset = ResetFolder(files); !reset) return reset;
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  int number = 0;
  try {
    for (const fs::path& folder : Sorted(staging, true)) {
      std::string destination = InstallDestination(folder.filename().string());
      for (const fs::path& file : Sorted(folder, false)) {
        if (!Installable(file)) continue;
        // The number grows only for files that passed the filter, so there are no gaps. If
        // "Dangdut1/a.mid.bytes" comes first, it becomes source "files/1.bytes" with dest
        // "Midis/Dangdut_1/a.mid.bytes".
        std::string source = std::string(packaged::kFilesFolder) + std::to_string(++number) + file.extension().string();
        fs::copy_file(file, content / source, fs::copy_options::overwrite_existing);
        list.push_back({{"source", source}, {"dest", destination + "/" + file.filename().string()}});
      }
    }
  } catch (const fs::filesystem_error& error) {
    return Fail(std::string("cannot build the install list: ") + error.what());
  }
  return WriteText(content / packaged::kInstallList, list.dump());
}

}  // namespace dp::content
