#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kits/file_data_app.h"
#include "services/engine/component.h"
#include "services/engine/screen_load.h"
#include "services/engine/task.h"
#include "services/engine/weak_handle.h"

namespace dp {

class TextLabel;

// The installer screen: copies the packaged content into the data folder
// (only what is missing: a file that is there is never replaced, since every
// copy is atomic and the user may have changed it), first removing what a
// killed earlier run left half written and setting aside a default kit
// document that does not parse (the copy then restores it); tells the user
// with a toast when the data folder cannot be written or files are missing;
// shows the progress, starts the ads bridge and the native player half a
// second in, and lets the board screen "DrumPads", loaded meanwhile in the
// background, in once the install list has been walked. Main thread only.
class SplashLoader : public Component {
 public:
  static constexpr const char* kBoardScreen = "DrumPads";
  static constexpr double kEntryPauseSeconds = 0.01;

  // --- links set up with the screen
  WeakHandle<TextLabel> txtProgress;
  // Plays the screen's own sound; optional.
  std::function<void()> playSound;

  // --- state
  float speed = 16;
  float progress = 0;
  bool isOk = true;
  int appOpen = 0;
  int isOkCount = 0;
  std::vector<FileDataApp> fileDataApps;

  SplashLoader();
  void Start() override;
  void Update() override;

  void jedawaktu();
  Task CopyFile(std::string source, std::string dest);
  Task CekAndCopyFile(std::string source, std::string dest);

  // The text shown now: "Loading ... {0}%".
  std::string ProgressText() const;
  // False until the install list has been read; a list that cannot be read
  // leaves it false and the install is not marked complete.
  bool IsListRead() const { return isListRead_; }

 private:
  Task LaunchSequence();
  Task ReadInstallList();
  void PrepareDataFolder();
  void TellWhatWentWrong(int entries);
  Task EntryPause();

  bool isListAsked_ = false;
  bool isListRead_ = false;
  bool isDataWritable_ = true;
  bool isDefaultKitRestored_ = false;
  std::shared_ptr<ScreenLoad> boardLoad_;
  // Scaled seconds: where the entries' pauses so far end.
  double pauseClock_ = 0;
};

}  // namespace dp
