#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "services/result.h"

namespace dp {

// A promotion record delivered by the Java side: com is the promoted app's
// package id or an address beginning with "http", title the text shown,
// imgUrl the path of a picture already on the device; id and desc are carried
// along. Plain data: any thread.
struct CustomBanner {
  std::string id;
  std::string com;
  std::string title;
  std::string desc;
  std::string imgUrl;

  // The record's JSON, compact, keys in field order.
  std::string ToJson() const;
  // Parses and checks a record: imgUrl and com must be present and not blank,
  // title must be present. Anything else is refused with the reason.
  static Result<CustomBanner> FromJson(std::string_view json);

  // The Java side never sends more than a few hundred bytes; a bigger text is
  // not a promotion record.
  static constexpr std::size_t kMaxJsonBytes = 64 * 1024;

  friend bool operator==(const CustomBanner&, const CustomBanner&) = default;
};

}  // namespace dp
