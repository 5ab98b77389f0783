// The JSON reader with its caps: whatever it accepts writes back as text it
// accepts again, and nesting past the cap never reaches the recursive parser.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "services/json/json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const dp::JsonLimits& limits : {dp::JsonLimits{}, dp::JsonLimits::SmallDocument()}) {
    auto parsed = dp::Json::Parse(text, limits);
    if (!parsed) continue;
    const std::string written = dp::Json::Write(*parsed);
    if (!dp::Json::Parse(written, dp::JsonLimits{.maxBytes = written.size() + 1, .maxDepth = limits.maxDepth})) {
      std::abort();
    }
  }
  return 0;
}
