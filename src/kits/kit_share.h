#pragma once

#include <string>

#include "services/device/share_sheet.h"

namespace dp {

class ItemKit;
class KitController;

// A user kit handed to other apps through the system's share sheet: the
// whole kit folder as one zip archive (the form an import reads back), or
// the kit's single ".kit" file. On the desktop the share sheet saves a copy
// where the user chooses.
//
// The archive is made in the share folder of the data folder, emptied before
// every share. A failure is logged; nothing is shown to the user.
//
// Main thread only.
class KitShare {
 public:
  static constexpr const char* kShareFolder = "ShareKit";
  static constexpr const char* kArchiveSuffix = "_belvaro.zip";
  static constexpr const char* kFileSuffix = "_Zorvanta.kit";
  static constexpr const char* kDrumkitSuffix = ".h2drumkit";

  // The kit with that id as a zip archive.
  static void ShareKit(KitController& kits, const std::string& id);
  // The kit with that id as a drumkit archive of other drum programs (a
  // tar.gz of one folder: "drumkit.xml" and the kit's sounds, see
  // HydrogenDrumkitWriter), which the import reads back as the same kit.
  static void ShareDrumkit(KitController& kits, const std::string& id);
  // The entry's file kit id + ".kit" under the kit name. No control of the
  // kit dialog offers it: no part of the app writes such a file.
  static void ShareKitFile(const ItemKit& kit);

  // Subject, text and store link of both forms; the author is always "User".
  static ShareRequest Message(const std::string& filePath, const std::string& kitName);
  // The store page of this app.
  static std::string StoreLink();
};

}  // namespace dp
