#pragma once

#include <optional>
#include <string>
#include <utility>

#include "services/log/log.h"
#include "services/result.h"

namespace dp {

// The answer of one call into the ads component (ApiAds): a failure is logged
// as a warning naming what was asked, and the caller's action goes on without
// it. An ad, a banner or a toast the Java side fails to show must not cut that
// action short halfway. Main thread only, as ApiAds.
inline void AskAds(const char* what, const Status& done) {
  if (!done) Log::Warning(std::string("Ads ") + what + ": " + done.error().message);
}

// The same for a question: its answer, or none when the call failed.
template <typename T>
std::optional<T> AskAds(const char* what, Result<T> answer) {
  if (answer) return std::move(*answer);
  Log::Warning(std::string("Ads ") + what + ": " + answer.error().message);
  return std::nullopt;
}

// A start-up step: a failure is logged as an error under what, and the launch
// goes on; no failed Java call stops it.
inline void StartUpStep(const char* what, const Status& done) {
  if (!done) Log::Error(std::string(what) + ": " + done.error().message);
}

}  // namespace dp
