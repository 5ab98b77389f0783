#pragma once

#include <functional>
#include <string>

#include "services/engine/component.h"

namespace dp {

// The app's only road to audio conversion: a static bridge to the audio
// converter outside the app, which runs one ffmpeg command line at a time in
// the background and reports back by message to the receiver object
// "FFMpegWrapper" ("OnLog", "OnError", "OnSuccess", one text each).
//
// The receiver is made at the first job and lives for the rest of the run
// among the persistent objects; it is the one FFMpegWrapper instance. Every
// job first cancels the one before it, so at most one runs, and a report that
// arrives after a new job has started goes to the new job's handlers.
//
// A failed call into the converter is swallowed: the caller then never hears
// back (the recordings tab lets the user give up with the back key). The
// success text is "OK" when the output was written; callers take any other
// success text as a failure that needs no message.
//
// A path holding a double quote cannot be written into the command line (the
// converter would split it wrongly), so such a job is refused through the
// caller's error handler before anything runs.
//
// Main thread only; the reports arrive on the main thread too.
class FFMpegWrapper : public Component {
 public:
  using Callback = std::function<void(const std::string& text)>;

  static constexpr const char* kObjectName = "FFMpegWrapper";
  // The message of a job whose input file is missing.
  static constexpr const char* kFileNotExist = "File not exist.";
  // The start of the message of a job refused for a double quote in a path.
  static constexpr const char* kQuoteInPath = "File name holds a double quote: ";

  // The class of the converter the bridge is asked for; the desktop registers
  // its own converter under this name.
  static std::string classJavaBridge;
  // Set at the first job, when the receiver is made.
  static bool isInit;
  // The current job's handlers; replaced by each job, never cleared.
  static Callback OnComplete;
  static Callback OnErrors;
  static Callback OnLogs;

  FFMpegWrapper();

  // Converts any audio file the converter reads to a mono 16-bit WAV at
  // 44100 Hz; an existing outFile is deleted first.
  static void Mp3ToWavMono(const std::string& inFile, const std::string& outFile, Callback onComplete, Callback onError,
                           Callback onLog);
  // Runs command unchanged (the recordings tab's mix command).
  static void ConcatAudioToMp3(const std::string& command, Callback onComplete, Callback onError, Callback onLog);
  // Mono WAV with the tempo factor pitch and echo preset echo (1..5, else none).
  static void AddEffect(const std::string& inFile, const std::string& outFile, float pitch, int echo,
                        Callback onComplete, Callback onError, Callback onLog);
  static void Init(bool isLog);
  // Asks the converter to stop the running job; harmless with none running.
  static void Cancel();

  // The receiver's methods, called by the converter's messages.
  void OnLog(const std::string& text);
  void OnError(const std::string& text);
  void OnSuccess(const std::string& text);

  // The live receiver, or nullptr before the first job.
  static FFMpegWrapper* Receiver();

 private:
  static void FirstUse();
  static void Execute(const std::string& command);
};

}  // namespace dp
