#pragma once

#include "services/store/settings_store.h"

namespace dp {

// The process-wide settings store of the user. The program opens it at
// start-up and sets it here before the first screen; tests set their own.
// Main thread only.
class Prefs {
 public:
  // The store in use; asking before one is set is a programming error and
  // aborts with a log line.
  static SettingsStore& Current();
  static bool HasCurrent();
  // The caller keeps ownership; nullptr forgets it.
  static void SetCurrent(SettingsStore* store);
};

}  // namespace dp
