// A kit document ("kit.txt") from any bytes: what is read writes back as a
// document that reads back the same.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "board/json_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto document = dp::JsonData::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!document) return 0;
  const std::string written = document->ToJson();
  auto again = dp::JsonData::Parse(written);
  if (!again || again->ToJson() != written) std::abort();
  return 0;
}
