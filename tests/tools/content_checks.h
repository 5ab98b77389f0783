#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Checks shared by the content tests: they read what the build generated.
namespace dp::test {

std::filesystem::path ContentDir();
std::filesystem::path ServerDir();

std::vector<uint8_t> ReadBinary(const std::filesystem::path& path);

// Empty when the WAV file follows the pad sound rules; otherwise what is wrong.
std::string SoundProblems(const std::filesystem::path& wav, bool loop);

// Strict parse of a standard MIDI file; error is empty when it parses.
struct MidiSummary {
  std::string error;
  int tracks = 0;
  int drumNotes = 0;
  int notes = 0;
};
MidiSummary ParseStandardMidi(const std::vector<uint8_t>& bytes);

// Width and height from a PNG's header, or {0, 0} when it is not a PNG.
std::pair<int, int> PngSize(const std::filesystem::path& path);

// A folder of its own under the system's temporary folder, removed at the end.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace dp::test
