#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dp::test {

// Small files that sent the audio library into an endless loop inside its
// open call, each found by fuzzing. Shared by the decoder's tests and the
// decoder's fuzz seeds.
struct HostileAudio {
  const char* name;
  std::vector<std::uint8_t> bytes;
};

inline std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

inline std::vector<HostileAudio> HostileAudioFiles() {
  // "RIFF", a size, "WAVE", a LIST chunk whose size is all ones and 8 bytes.
  const std::string list28 =
      std::string("RIFF\x14\0\0\0WAVELIST", 16) + std::string(8, '\xff') + std::string("\xf7\xff\xff\xff", 4);
  std::string rf64 = list28;
  rf64.replace(0, 4, "RF64");
  // An ID3 tag of ten bytes of padding in front of the same kind of chunk.
  const std::string id3 = std::string("ID3\x04\0\0\0\0\0\x0a", 10) + std::string(10, '\0') +
                          std::string("RIFF\x14\0A\0WAVELIST", 16) + std::string(8, '\xff') +
                          std::string("\xf7\xff\xff\xff", 4);
  return {{"list28", Bytes(list28)}, {"rf64", Bytes(rf64)}, {"id3", Bytes(id3)}};
}

}  // namespace dp::test
