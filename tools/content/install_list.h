#pragma once

#include <filesystem>
#include <string>

#include "services/result.h"

namespace dp::content {

// Where the files of a top-level content folder land in the data folder.
std::string InstallDestination(const std::string& folderName);

// Copies every installable file (".png", ".jpg", ".txt", ".bytes", ".mp3",
// ".wav", ".ogg") of each top-level folder of staging into content as
// "files/" + n + extension, n counting from 1, and writes the install list
// beside it. Folders and files are taken in name order, so a rebuild gives
// the same numbers.
Status BuildInstallList(const std::filesystem::path& staging, const std::filesystem::path& content);

}  // namespace dp::content
