#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "services/bridge/bridge_component.h"
#include "services/bridge/bridge_registry.h"

namespace dp {

struct ConverterJob;

struct DesktopConverterOptions {
  // The ffmpeg program: a name looked up on PATH, or a path.
  std::string ffmpegProgram = "ffmpeg";
  // False sends every command to ffmpeg, the mix form included (tests, the
  // benchmark's comparison).
  bool isNativeMix = true;
};

// The audio converter on the desktop, served through the bridge with the
// methods "Init", "Cancel" and "Execute". A job is one command line: split at
// blanks outside double quotes with the quotes removed, and run by the
// system's ffmpeg with that argument vector on a worker thread, never through
// a shell; inputs and output are handed to ffmpeg as local files only, and the
// filters of several "-af" options are joined into one chain (ffmpeg would
// keep only the last). A command of exactly the mix form is summed here
// instead (NativeMix) whenever the program decodes every input; otherwise
// ffmpeg runs it with its graph in a script file, never as one argument that
// grows with the take. The command is split and the mix prepared on the
// worker: the main thread only hands the text over.
//
// ffmpeg writes a temporary file beside the output, which replaces the output
// only when ffmpeg has finished it, so a failed or cancelled job leaves no
// half-written output.
//
// One job at a time: a new job, or "Cancel", ends the running one and waits
// for its thread. Every job that is not cancelled reports exactly once, by a
// message to the receiver "FFMpegWrapper": "OnSuccess" with "OK" when the
// output was written whole, otherwise "OnError" with ffmpeg's message (also
// when ffmpeg is missing or killed from outside). A cancelled job reports
// nothing: its caller asked for its end, and a late report would reach the
// handlers of the job that replaced it.
//
// Each job holds a main-thread work ticket, so headless runs wait for it.
// Main thread only (the bridge calls it synchronously); the reports arrive on
// the main thread.
class DesktopConverter : public BridgeComponent {
 public:
  static constexpr const char* kReceiver = "FFMpegWrapper";

  explicit DesktopConverter(DesktopConverterOptions options = {});
  ~DesktopConverter() override;

  Result<BridgeValue> CallStatic(const std::string& method, const BridgeArgs& args) override;

  void Execute(const std::string& command);
  void Cancel();

 private:
  DesktopConverterOptions options_;
  bool isLog_ = false;
  std::shared_ptr<ConverterJob> job_;
  std::thread worker_;
};

// Serves the converter under className, the Java class name the app asks for.
void RegisterDesktopConverter(BridgeRegistry& registry, const std::string& className,
                              DesktopConverterOptions options = {});

}  // namespace dp
