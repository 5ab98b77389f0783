#pragma once

#include <string>
#include <vector>

namespace dp {

// The ffmpeg command lines the app hands to the audio converter, written as
// one line: arguments separated by single blanks, every file path and every
// filter graph in double quotes (paths may hold blanks). The converter splits
// the line at blanks outside double quotes, so these texts are a contract and
// are built exactly as written here. Plain text work: any thread.
namespace ffmpeg_command {

// One input of the mix: a pad sound, its volume and its delay in milliseconds,
// both already as decimal text (FormatNumber).
struct MixInput {
  std::string file;
  std::string volume;
  std::string delay;
};

// A 32-bit float as the command lines write it: the general format with at
// most 7 significant digits, "." as the decimal separator, no trailing zeros
// (1.0 is "1", 1.5 is "1.5"), whatever the locale.
std::string FormatNumber(float value);
// A mix input's delay: milliseconds in plain decimals, as many digits as the
// double needs to read back exactly (500 is "500"), so a strike late in a
// long take lands at its own sample, not one of its neighbours.
std::string FormatMilliseconds(double milliseconds);

// Any audio file the converter reads, as mono 16-bit PCM WAV at 44100 Hz.
std::string MonoCommand(const std::string& inFile, const std::string& outFile);
// The echo preset argument for echo 1..5 (each ends with one blank); empty
// for any other value.
std::string EchoArgument(int echo);
// Mono WAV with a tempo factor and an optional echo preset.
std::string EffectCommand(const std::string& inFile, const std::string& outFile, float pitch, int echo);
// Every input scaled by its volume and delayed by its delay, summed without
// normalisation into one mono 16-bit PCM WAV at 44100 Hz. inputs is not empty.
std::string MixCommand(const std::vector<MixInput>& inputs, const std::string& outFile);

}  // namespace ffmpeg_command
}  // namespace dp
