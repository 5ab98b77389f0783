#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "board/json_data.h"
#include "board/native_audio_android.h"
#include "services/result.h"

namespace dp {

// Named folders and files in the data folder. Paths are built by plain
// concatenation with "/". Main thread only.
class AppUtils {
 public:
  static inline const std::string folder_data = "data";
  static inline const std::string fileSaveSementara = "kit_save_temp.txt";
  static inline const std::string kit_data = "kit.txt";
  static inline const std::string kit_thumbnail = "thumbnail.png";
  static inline const std::string kit_default_folder{NativeAudioAndroid::kDefaultKitFolder};
  // The program's log, directly in the data folder.
  static constexpr std::string_view kLogFileName = "drumpads.log";

  // The data folder, without a trailing separator (set once at start-up).
  static void SetPersistentDataPath(const std::string& path);
  static const std::string& PersistentDataPath();

  // data folder + "/data/"
  static std::string GetFolderData();
  // GetFolderData() + "kit_save_temp.txt"
  static std::string GetFolderFileSementara();
  // The temporary kit document when the file exists, nothing when it does
  // not; a file that cannot be read or parsed is an error.
  static Result<std::optional<JsonData>> GetDataSaveTemp();
  // The data folder joined with "kit0", then "/".
  static std::string GetDefaultKitFolder();
};

}  // namespace dp
