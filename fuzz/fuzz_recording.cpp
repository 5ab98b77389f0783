// A recording file from any bytes: what is read writes back as a file that
// reads back to the same recording.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "board/records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto records = dp::Records::FromBytes(std::span(data, size));
  if (!records) return 0;
  const std::string written = records->ToJson();
  auto again = dp::Records::Parse(written);
  if (!again || again->ToJson() != written) std::abort();
  return 0;
}
