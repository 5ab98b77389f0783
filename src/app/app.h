#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/program_options.h"
#include "services/result.h"
#include "services/ui/vec2.h"

namespace dp {

class Engine;
class InputRouter;
class MidiHandOff;
class Mixer;
class PacedDevice;
class ScriptRunner;
class ScriptedFilePicker;
class ScriptedShareSheet;
class SettingsStore;
class UiInput;
class Window;

// Where one run keeps its files, from the flags or the desktop defaults.
struct RunPaths {
  std::string dataDir;
  std::string settingsFile;
  std::string contentDir;
  // The content-server tree shipped with the program (empty: none): the
  // mirror while none is configured.
  std::string serverDir;
};

// One run of the program: sets up every service from the flags, opens the
// start screen and runs the frame loop until the window closes, the script
// ends or the engine time of --seconds has passed.
//
// Exit codes: 0 done, 1 a script step failed or the program could not start
// or save what was asked (the reason is logged), 2 bad flags (main's part).
// Main thread only.
class App {
 public:
  static constexpr int kHeadlessFrameRate = 50;
  static constexpr int kSampleRate = 44100;
  static constexpr const char* kPackageId = "com.drumpads.app";

  explicit App(ProgramOptions options);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  int Run();

  // The folders and files of a run: flags first, then $XDG_DATA_HOME,
  // $XDG_CONFIG_HOME and $HOME, and "content" beside the program (a build
  // folder) or in ../share/drumpads/ (an installed program).
  static RunPaths ResolvePaths(const ProgramOptions& options);

 private:
  Status Setup();
  Status RunHeadless();
  Status RunWindowed();
  // After a frame: the script's due steps; false when the run is over.
  Result<bool> AfterFrame();
  Status KeyFromScript(const std::string& name, bool isDown);
  Status Finish();
  void HandleEvent(const void* sdlEvent, bool& isRunning);
  // A file dropped from the desktop at a canvas point (none: onto the
  // window), from the window system or the script.
  void HandleDrop(const std::string& path, std::optional<Vec2> point);
  void StartMidi();

  ProgramOptions options_;
  RunPaths paths_;
  std::unique_ptr<SettingsStore> store_;
  std::unique_ptr<Window> window_;
  std::unique_ptr<Mixer> mixer_;
  std::unique_ptr<PacedDevice> paced_;
  // Why the sound output did not start; shown once the first screen is up.
  std::string audioFailure_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<UiInput> ui_;
  std::unique_ptr<InputRouter> router_;
  std::unique_ptr<MidiHandOff> midi_;
  std::shared_ptr<ScriptedFilePicker> picker_;
  std::shared_ptr<ScriptedShareSheet> shareSheet_;
  std::unique_ptr<ScriptRunner> script_;
  // The screen the last frame ended on: each new one is logged with the time
  // since the start, so a start's road to the board can be read from outside.
  std::string shownScreen_;
};

}  // namespace dp
