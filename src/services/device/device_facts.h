#pragma once

#include <string>

#include "services/device/app_version.h"

namespace dp {

enum class RunMode { Device, Preview };

// What the program asks about the machine it runs on. Plain data: any thread.
struct DeviceFacts {
  bool networkReachable = true;
  std::string systemLanguage = "English";  // a language name: "English", "Indonesian", ... or "Unknown"
  int totalMemoryMB = 0;
  int screenWidth = 0;
  int screenHeight = 0;
  float dpi = 96;
  std::string appVersion = kAppVersion;
  std::string packageId = "com.drumpads.app";
  RunMode runMode = RunMode::Device;
};

}  // namespace dp
