/*
 * Finds a sound file's sample rate in its first bytes. Of tells the format by the leading four
 * characters, then reads the rate at the place that format keeps it; WAV and AIFF share one chunk
 * walk that differs in byte order. A rate that is not found stays 0 and is refused by the range
 * check at the end.
 */
#include "kits/sample_rate_probe.h"

#include <cmath>
#include <cstdint>
#include <string_view>

#include "services/files/files.h"

namespace dp {
namespace {

// Neither this nor Be32 checks bounds: the caller makes sure that four bytes from at exist.
std::uint32_t Le32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

std::uint32_t Be32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// Walks the chunks after a 12-byte RIFF or FORM head to the one named id;
// its data's offset, or 0 when it is not in the head read.
std::size_t FindChunk(std::string_view head, std::string_view id, bool isBigEndian) {
  std::size_t at = 12;
  while (at + 8 <= head.size()) {
    const std::uint64_t size = isBigEndian ? Be32(head, at + 4) : Le32(head, at + 4);
    if (head.substr(at, 4) == id) return at + 8;
    // Chunks are padded to an even length: one of 5 bytes at offset 12 puts the next at 12 + 8 + 5
    // + 1 = 26. The 64-bit size keeps a huge length from wrapping in this sum.
    at += 8 + size + (size & 1);
  }
  return 0;
}

// The 80-bit extended float of an AIFF's COMM chunk.
double Extended(std::string_view bytes, std::size_t at) {
  // The sign bit is masked off. For 44100 Hz the first bytes are 40 0E, giving exponent 15, and
  // the mantissa is 44100 shifted left by 48; scaling by 15 - 63 = -48 gives 44100 again.
  const int exponent =
      ((static_cast<unsigned char>(bytes[at]) & 0x7f) << 8 | static_cast<unsigned char>(bytes[at + 1])) - 16383;
  const std::uint64_t mantissa = (static_cast<std::uint64_t>(Be32(bytes, at + 2)) << 32) | Be32(bytes, at + 6);
  return std::ldexp(static_cast<double>(mantissa), exponent - 63);
}

}  // namespace

Result<int> SampleRateProbe::Of(const std::string& path) {
  bool isAll = false;
  auto read = Files::ReadTextStart(path, kHeadBytes, isAll);
  if (!read) return std::unexpected(read.error());
  const std::string_view head = *read;
  double rate = 0;
  const std::string_view magic = head.substr(0, 4);
  if ((magic == "RIFF" || magic == "RF64") && head.size() >= 12 && head.substr(8, 4) == "WAVE") {
    const std::size_t fmt = FindChunk(head, "fmt ", false);
    // The rate follows two 16-bit fields, the format tag and the channel count.
    if (fmt != 0 && fmt + 8 <= head.size()) rate = Le32(head, fmt + 4);
  } else if (magic == "FORM" && head.size() >= 12 && (head.substr(8, 4) == "AIFF" || head.substr(8, 4) == "AIFC")) {
    const std::size_t comm = FindChunk(head, "COMM", true);
    // Channels, frame count and sample size take 8 bytes before the 10-byte rate, hence the 18
    // needed.
    if (comm != 0 && comm + 18 <= head.size()) rate = Extended(head, comm + 8);
  } else if (magic == "fLaC" && head.size() >= 8 + 13) {
    // STREAMINFO comes first: 20 bits of rate after the block and frame sizes.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(head[i])); };
    // For 44100 the bytes are 0A and C4, then a high half of 4: 40960 + 3136 + 4.
    rate = (byte(18) << 12) | (byte(19) << 4) | (byte(20) >> 4);
  } else if (magic == "OggS") {
    const std::size_t vorbis = head.find("\x01vorbis");
    // The 7-byte marker, a 4-byte version and a channel byte come before the rate.
    if (vorbis != std::string_view::npos && vorbis + 16 <= head.size()) rate = Le32(head, vorbis + 12);
  } else {
    return Fail(path + ": not a WAV, FLAC, AIFF or Ogg Vorbis file");
  }
  if (!std::isfinite(rate) || rate < 1000 || rate > 1'000'000) return Fail(path + ": no sample rate in its head");
  return static_cast<int>(std::lround(rate));
}

}  // namespace dp
