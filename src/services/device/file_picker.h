#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace dp {

enum class PickerPermission { Granted, Denied, ShouldAsk };

// The system's file picker for one file, behind its storage permission. The
// answer always arrives later, on the main thread: the picked path, or nothing
// when the user cancelled. One request at a time (IsBusy). Main thread only.
class FilePicker {
 public:
  using Answer = std::function<void(std::optional<std::string> path)>;

  virtual ~FilePicker() = default;

  virtual PickerPermission CheckPermission() = 0;
  virtual void RequestPermission() = 0;
  virtual void OpenAppSettings() = 0;
  virtual bool IsBusy() const = 0;
  // extension without the dot ("zip", "png", "mp3"), several blank-separated
  // ("zip h2drumkit"), or empty for any file.
  virtual void PickFile(const std::string& extension, Answer answer) = 0;

  // True when a file may be picked now. Without the storage permission it asks
  // for it instead (the app's settings page once the system wants the user to
  // decide there, the permission prompt otherwise) and returns false: the user
  // presses the button again once it is granted. False while a request is open.
  bool ReadyToPick();

  // The process-wide picker; a desktop picker until another is set.
  static FilePicker& Current();
  static void SetCurrent(std::shared_ptr<FilePicker> picker);
};

}  // namespace dp
