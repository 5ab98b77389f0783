// A recording file from any bytes: what is read writes back as a file that
// reads back to the same recording, and the head of what is read is the head
// that a list reads.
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
  // As the recorder writes it, a recording with events is listed from its head.
  bool isWhole = true;
  auto head = dp::Records::ParseHead(written, isWhole);
  if (!head || head->name != records->name || head->id != records->id || head->kitName != records->kitName)
    std::abort();
  if (isWhole != records->itemRecord.empty()) std::abort();
  if (!isWhole && (head->itemRecord.size() != 1 || head->itemRecord[0] != records->itemRecord[0])) std::abort();
  return 0;
}
