// The text of a sample-mapped instrument from any bytes: it is refused or cut
// into regions that hold only the opcodes a pad can honour, and no key text
// reads as a key outside 0 … 127.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kits/sfz_reader.h"
#include "kits/sfz_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = dp::SfzText::Parse(text, dp::SfzReader::kMaxRegions);
  if (!parsed) return 0;
  if (parsed->regions.size() > dp::SfzReader::kMaxRegions) std::abort();
  for (const dp::SfzText::Region& region : parsed->regions) {
    for (const auto& [name, value] : region.opcodes) {
      if (std::ranges::find(dp::SfzText::kKnownOpcodes, name) == std::end(dp::SfzText::kKnownOpcodes)) std::abort();
      const int key = dp::SfzReader::ParseKey(value);
      if (key < -1 || key > 127) std::abort();
    }
  }
  return 0;
}
