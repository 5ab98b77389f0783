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
// (everything until one install has completed, later only what is missing),
// shows the progress, starts the ads bridge and the native player half a
// second in, and lets the board screen "DrumPads", loaded meanwhile in the
// background, in once the install list has been walked. Main thread only.
class SplashLoader : public Component {
 public:
  static constexpr const char* kBoardScreen = "DrumPads";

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

  bool isListAsked_ = false;
  bool isListRead_ = false;
  std::shared_ptr<ScreenLoad> boardLoad_;
};

}  // namespace dp
