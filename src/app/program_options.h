#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "services/result.h"

namespace dp {

// What the command line asks of one run of the program.
struct ProgramOptions {
  std::optional<std::string> dataDir;
  std::optional<std::string> settingsFile;
  std::optional<std::string> contentDir;
  // Content-server roots; one given stands for both mirrors.
  std::vector<std::string> mirrors;
  bool preview = false;
  bool headless = false;
  std::optional<double> seconds;
  // The window's width and height in points.
  std::optional<std::pair<int, int>> windowSize;
  // Pixels a point (WindowScale); none: the stored setting, then the desktop's.
  std::optional<double> scale;
  // "auto", "opengl" or "software" (see Usage).
  std::string renderer = "auto";
  std::optional<std::string> audioCapture;
  // The General MIDI soundfont of the media player.
  std::optional<std::string> soundfont;
  // The output device by name (see --audio-devices), and frames per buffer.
  std::optional<std::string> audioDevice;
  std::optional<int> audioBuffer;
  // The audio back end (AudioDrivers::Names); JACK's ports left unconnected.
  std::optional<std::string> audioDriver;
  bool noAutoConnect = false;
  bool listAudioDevices = false;
  std::optional<std::string> screenshot;
  std::optional<std::string> script;
  // Opens this screen instead of the installer (development and tests).
  std::optional<std::string> startScreen;
  bool help = false;
  bool version = false;
  // MIDI: list the inputs and quit; open only one; another map; none at all.
  bool midiList = false;
  std::optional<std::string> midiInput;
  std::optional<std::string> midiMap;
  bool noMidi = false;

  // Parses argv[1..]; an unknown flag or a bad value is an error whose message
  // names it (the program prints it and exits with code 2).
  static Result<ProgramOptions> Parse(const std::vector<std::string>& args);
  static std::string Usage();
};

}  // namespace dp
