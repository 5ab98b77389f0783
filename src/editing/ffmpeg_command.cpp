/*
 * Builds ffmpeg argument text by plain concatenation and keeps no state between calls. Numbers
 * become text first: EffectCommand formats its tempo itself, while MixCommand expects volumes and
 * delays already formatted in each MixInput. Paths are pasted between quotes without escaping.
 */
#include "editing/ffmpeg_command.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace dp::ffmpeg_command {

std::string FormatNumber(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  if (value == 0.0f) return "0";
  char buffer[32];
  // to_chars never looks at the locale, so the separator is always ".".
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 7);
  if (error != std::errc()) return "0";
  std::string text(buffer, end);
  for (char& c : text) {
    if (c == ',') c = '.';
    // The general format turns to an exponent for very small or large values: 0.00001 comes out as
    // "1e-05" and leaves as "1E-05".
    if (c == 'e') c = 'E';
  }
  return text;
}

std::string FormatMilliseconds(double milliseconds) {
  if (!std::isfinite(milliseconds) || milliseconds <= 0) return "0";
  char buffer[64];
  // The shortest text that reads back as the same double.
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, milliseconds, std::chars_format::fixed);
  // Fixed notation writes out every digit, so 1e100 overruns the 64 characters and ends as "0".
  if (error != std::errc()) return "0";
  return std::string(buffer, end);
}

std::string MonoCommand(const std::string& inFile, const std::string& outFile) {
  return "-hide_banner -y -i \"" + inFile + "\" -acodec pcm_s16le -ac 1 -ar 44100 \"" + outFile + "\"";
}

std::string EchoArgument(int echo) {
  // aecho pairs delays and decays by position, so both lists need the same length: preset 2
  // repeats at 500 ms with decay 0.2 and at 200 ms with decay 1.0.
  switch (echo) {
    case 1:
      return "-af \"aecho=in_gain=1:out_gain=1:delays=200:decays=0.2\" ";
    case 2:
      return "-af \"aecho=in_gain=1:out_gain=1:delays=500|200:decays=0.2|1.0\" ";
    case 3:
      return "-af \"aecho=in_gain=1:out_gain=1:delays=400:decays=0.3\" ";
    case 4:
      return "-af \"aecho=in_gain=1:out_gain=1:delays=600|1000|400:decays=0.4|0.2|1.0\" ";
    case 5:
      return "-af \"aecho=in_gain=1:out_gain=1:delays=600:decays=0.4\" ";
    default:
      return "";
  }
}

std::string EffectCommand(const std::string& inFile, const std::string& outFile, float pitch, int echo) {
  std::string pitchText = FormatNumber(pitch);
  for (char& c : pitchText) {
    if (c == ',') c = '.';
  }
  return "-hide_banner -y -i \"" + inFile + "\" -acodec pcm_s16le -ac 1 -af \"atempo = " + pitchText + "\" " +
         EchoArgument(echo) + "-ar 44100 \"" + outFile + "\"";
}

std::string MixCommand(const std::vector<MixInput>& inputs, const std::string& outFile) {
  std::string command = "-hide_banner -y";
  for (const MixInput& input : inputs) command += " -i \"" + input.file + "\"";
  command += " -filter_complex \"";
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    const std::string index = std::to_string(k);
    // With k = 0, volume 0.5 and delay 500 this adds "[0]volume=0.5[a0];[a0]adelay=500|500[b0];".
    // adelay takes one delay per channel, so the value stands twice to cover stereo input.
    command += "[" + index + "]volume=" + inputs[k].volume + "[a" + index + "];[a" + index +
               "]adelay=" + inputs[k].delay + "|" + inputs[k].delay + "[b" + index + "];";
  }
  // Two inputs give "[b0][b1]amix=2"; the count must match the labels before it.
  for (std::size_t k = 0; k < inputs.size(); ++k) command += "[b" + std::to_string(k) + "]";
  command += "amix=" + std::to_string(inputs.size());
  command += ":normalize=0\" -acodec pcm_s16le -ac 1 -ar 44100 \"" + outFile + "\"";
  return command;
}

}  // namespace dp::ffmpeg_command
