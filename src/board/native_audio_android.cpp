/*
 * Forwards pad player requests to static methods of a Java class through the bridge. Init looks up
 * the class and stores its handle; until that succeeds, requests are dropped, and in preview mode
 * Init stops before the lookup. Most operations go through one helper that checks for the handle
 * and logs a failed call. LoadAudio makes its own call because it needs the boolean result.
 */
#include "board/native_audio_android.h"

#include <optional>

#include "services/bridge/bridge.h"
#include "services/device/device.h"
#include "services/files/app_paths.h"
#include "services/files/files.h"
#include "services/log/log.h"

namespace dp {
namespace {

// Made by Init; present exactly while isInit is set.
std::optional<JavaClass>& ClassHandle() {
  // The handle is built on first use, so it does not depend on the order in which static objects
  // of different source files are initialised.
  static std::optional<JavaClass> handle;
  return handle;
}

void Call(const std::string& method, const BridgeArgs& args = {}) {
  if (!NativeAudioAndroid::isInit || !ClassHandle()) return;
  auto done = Bridge::Current().CallVoid(*ClassHandle(), method, args);
  if (!done) Log::Error("NativeAudioAndroid " + method + " failed: " + done.error().message);
}

}  // namespace

std::string NativeAudioAndroid::classJavaBridge = "com.drumpads.nativeaudio.NativeAudioPlayer";
bool NativeAudioAndroid::isInit = false;

void NativeAudioAndroid::Init() {
  // The flag is set only on success, so a call after a failed lookup tries again, while one after
  // a successful lookup does nothing.
  if (isInit) return;
  Log::Info("Init NativeAudioAndroid");
  if (Device::Instance().IsPreview()) return;
  auto javaClass = Bridge::Current().FindClass(classJavaBridge);
  if (!javaClass) {
    // Without the class there is no player: every later call stays a no-op.
    Log::Error("NativeAudioAndroid class not found " + classJavaBridge + ": " + javaClass.error().message);
    return;
  }
  // Both the handle and the flag must be set before the Java \"Init\" call, because Call tests
  // them and would silently drop it.
  ClassHandle() = *javaClass;
  isInit = true;
  Call("Init", {JavaActivity{}});
}

bool NativeAudioAndroid::LoadAudio(const std::string& path, const std::string& id, const std::string& shaping) {
  if (Device::Instance().IsPreview()) return true;
  if (!isInit || !ClassHandle()) return false;
  BridgeArgs args{JavaString{path}, id};
  if (!shaping.empty()) args.emplace_back(shaping);
  auto loaded = Bridge::Current().CallBool(*ClassHandle(), "LoadAudio", args);
  // A failed bridge call is logged and reported as false; a false returned by the Java method
  // itself is passed on without a log line.
  if (!loaded) {
    Log::Error("NativeAudioAndroid LoadAudio failed for " + id + ": " + loaded.error().message);
    return false;
  }
  return *loaded;
}

namespace {

// A full-strength strike keeps the call of three arguments a player of old
// takes; the strength's absence means full.
BridgeArgs PlayArgs(const std::string& id, float vol, std::int64_t arrivalNs, float strength) {
  BridgeArgs args{id, vol, arrivalNs};
  // A strength of 0.6 is sent as a fourth argument, while 1.0 or more sends three.
  if (strength < 1.0f) args.emplace_back(strength);
  return args;
}

}  // namespace

void NativeAudioAndroid::Play(const std::string& id, float vol, std::int64_t arrivalNs, float strength) {
  Call("Play", PlayArgs(id, vol, arrivalNs, strength));
}

void NativeAudioAndroid::PlayLoop(const std::string& id, float vol, std::int64_t arrivalNs, float strength) {
  Call("PlayLoop", PlayArgs(id, vol, arrivalNs, strength));
}

void NativeAudioAndroid::Stop(const std::string& id) { Call("Stop", {id}); }

void NativeAudioAndroid::PlayTes(const std::string& path) { Call("PlayTest", {JavaString{path}}); }

void NativeAudioAndroid::RestartAudioStream() { Call("RestartAudioStream"); }

void NativeAudioAndroid::OnDestroy() { Call("OnDestroy"); }

void NativeAudioAndroid::StartAudioStream() { Call("StartAudioStream"); }

void NativeAudioAndroid::OnResume() { Call("OnResume"); }

void NativeAudioAndroid::OnPause() { Call("OnPause"); }

bool NativeAudioAndroid::InitDeafaultById(const std::string& id) {
  // For the id \"pads_1_a0\" this loads \"pads_1_a0.wav\" from the \"kit0\" folder, without
  // shaping.
  const std::string folder = Files::Join(AppPaths::PersistentDataPath(), kDefaultKitFolder) + "/";
  return LoadAudio(folder + id + ".wav", id);
}

}  // namespace dp
