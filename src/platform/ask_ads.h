#pragma once

#include <exception>
#include <string>

#include "services/log/log.h"

namespace dp {

// Runs call, one call into the ads component (ApiAds), and logs a failure as a
// warning naming what was asked. An ad, a banner or a toast the Java side
// fails to show must not cut the caller's action short halfway: the action
// goes on without it. Main thread only, as ApiAds.
template <typename Call>
void AskAds(const char* what, Call call) {
  try {
    call();
  } catch (const std::exception& error) {
    Log::Warning(std::string("Ads ") + what + ": " + error.what());
  }
}

}  // namespace dp
