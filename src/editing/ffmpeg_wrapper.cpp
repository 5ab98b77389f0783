#include "editing/ffmpeg_wrapper.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "editing/ffmpeg_command.h"
#include "services/bridge/bridge.h"
#include "services/engine/engine.h"
#include "services/engine/weak_handle.h"
#include "services/files/files.h"
#include "services/log/log.h"

namespace dp {
namespace {

WeakHandle<FFMpegWrapper>& ReceiverHandle() {
  static WeakHandle<FFMpegWrapper> receiver;
  return receiver;
}

// The converter's calls are swallowed when they fail: a broken converter
// costs the conversion, never the app.
void CallConverter(const std::string& method, const BridgeArgs& args) {
  auto javaClass = Bridge::Current().FindClass(FFMpegWrapper::classJavaBridge);
  if (!javaClass) {
    Log::Warning("FFMpegWrapper " + method + " not called: " + javaClass.error().message);
    return;
  }
  auto done = Bridge::Current().CallVoid(*javaClass, method, args);
  if (!done) Log::Warning("FFMpegWrapper " + method + " failed: " + done.error().message);
}

bool IsSameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error);
}

bool HoldsQuote(const std::string& path) { return path.find('"') != std::string::npos; }

// A job whose input is missing or whose paths cannot be written into the
// command line ends here, through the caller's error handler.
bool RefusedInput(const std::string& inFile, const std::string& outFile, const FFMpegWrapper::Callback& onError) {
  if (!Files::IsFile(inFile)) {
    if (onError) onError(FFMpegWrapper::kFileNotExist);
    return true;
  }
  for (const std::string* path : {&inFile, &outFile}) {
    if (!HoldsQuote(*path)) continue;
    Log::Error(std::string("FFMpegWrapper ") + FFMpegWrapper::kQuoteInPath + *path);
    if (onError) onError(FFMpegWrapper::kQuoteInPath + *path);
    return true;
  }
  return false;
}

}  // namespace

std::string FFMpegWrapper::classJavaBridge = "com.drumpads.converter.FFMpegConverter";
bool FFMpegWrapper::isInit = false;
FFMpegWrapper::Callback FFMpegWrapper::OnComplete;
FFMpegWrapper::Callback FFMpegWrapper::OnErrors;
FFMpegWrapper::Callback FFMpegWrapper::OnLogs;

FFMpegWrapper::FFMpegWrapper() {
  RegisterMethod("OnLog", [this](const std::string& text) { OnLog(text); });
  RegisterMethod("OnError", [this](const std::string& text) { OnError(text); });
  RegisterMethod("OnSuccess", [this](const std::string& text) { OnSuccess(text); });
}

FFMpegWrapper* FFMpegWrapper::Receiver() { return ReceiverHandle().Get(); }

void FFMpegWrapper::FirstUse() {
  if (isInit) return;
  isInit = true;
  if (Engine* engine = Engine::CurrentOrNull()) {
    Node& node = engine->Screen().AddChild(kObjectName);
    auto& receiver = node.Add<FFMpegWrapper>();
    // The converter addresses the receiver by name for the whole run.
    engine->MakePersistent(node);
    ReceiverHandle() = WeakHandle<FFMpegWrapper>(&receiver);
  } else {
    Log::Error("FFMpegWrapper: no engine running, the receiver cannot be made");
  }
  Init(false);
}

void FFMpegWrapper::Init(bool isLog) { CallConverter("Init", {JavaActivity{}, isLog}); }

void FFMpegWrapper::Cancel() { CallConverter("Cancel", {}); }

void FFMpegWrapper::Execute(const std::string& command) { CallConverter("Execute", {JavaString{command}}); }

void FFMpegWrapper::Mp3ToWavMono(const std::string& inFile, const std::string& outFile, Callback onComplete,
                                 Callback onError, Callback onLog) {
  FirstUse();
  OnComplete = std::move(onComplete);
  OnErrors = std::move(onError);
  OnLogs = std::move(onLog);
  Cancel();
  if (RefusedInput(inFile, outFile, OnErrors)) return;
  // A pad sound converted onto itself must not be deleted before it is read;
  // the converter replaces the output only once the new one is whole.
  if (Files::IsFile(outFile) && !IsSameFile(inFile, outFile)) (void)Files::Delete(outFile);
  Execute(ffmpeg_command::MonoCommand(inFile, outFile));
}

void FFMpegWrapper::ConcatAudioToMp3(const std::string& command, Callback onComplete, Callback onError,
                                     Callback onLog) {
  FirstUse();
  OnComplete = std::move(onComplete);
  OnErrors = std::move(onError);
  OnLogs = std::move(onLog);
  Cancel();
  Execute(command);
}

void FFMpegWrapper::AddEffect(const std::string& inFile, const std::string& outFile, float pitch, int echo,
                              Callback onComplete, Callback onError, Callback onLog) {
  FirstUse();
  // A refused job leaves the stored handlers as they were.
  if (RefusedInput(inFile, outFile, onError)) return;
  OnComplete = std::move(onComplete);
  OnErrors = std::move(onError);
  OnLogs = std::move(onLog);
  Cancel();
  // The output is not deleted first: ffmpeg overwrites it ("-y").
  Execute(ffmpeg_command::EffectCommand(inFile, outFile, pitch, echo));
}

void FFMpegWrapper::OnLog(const std::string& text) {
  Log::Info("FFMpegWrapper OnLog " + text);
  if (OnLogs) OnLogs(text);
}

void FFMpegWrapper::OnError(const std::string& text) {
  Log::Error("FFMpegWrapper OnError " + text);
  if (OnErrors) OnErrors(text);
}

void FFMpegWrapper::OnSuccess(const std::string& text) {
  Log::Info("FFMpegWrapper OnSuccess " + text);
  if (OnComplete) OnComplete(text);
}

}  // namespace dp
