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
  if (isInit) return;
  Log::Info("Init NativeAudioAndroid");
  if (Device::Instance().IsPreview()) return;
  auto javaClass = Bridge::Current().FindClass(classJavaBridge);
  if (!javaClass) {
    // Without the class there is no player: every later call stays a no-op.
    Log::Error("NativeAudioAndroid class not found " + classJavaBridge + ": " + javaClass.error().message);
    return;
  }
  ClassHandle() = *javaClass;
  isInit = true;
  Call("Init", {JavaActivity{}});
}

bool NativeAudioAndroid::LoadAudio(const std::string& path, const std::string& id) {
  if (Device::Instance().IsPreview()) return true;
  if (!isInit || !ClassHandle()) return false;
  auto loaded = Bridge::Current().CallBool(*ClassHandle(), "LoadAudio", {JavaString{path}, id});
  if (!loaded) {
    Log::Error("NativeAudioAndroid LoadAudio failed for " + id + ": " + loaded.error().message);
    return false;
  }
  return *loaded;
}

void NativeAudioAndroid::Play(const std::string& id, float vol, std::int64_t arrivalNs) {
  Call("Play", {id, vol, arrivalNs});
}

void NativeAudioAndroid::PlayLoop(const std::string& id, float vol, std::int64_t arrivalNs) {
  Call("PlayLoop", {id, vol, arrivalNs});
}

void NativeAudioAndroid::Stop(const std::string& id) { Call("Stop", {id}); }

void NativeAudioAndroid::PlayTes(const std::string& path) { Call("PlayTest", {JavaString{path}}); }

void NativeAudioAndroid::RestartAudioStream() { Call("RestartAudioStream"); }

void NativeAudioAndroid::OnDestroy() { Call("OnDestroy"); }

void NativeAudioAndroid::StartAudioStream() { Call("StartAudioStream"); }

void NativeAudioAndroid::OnResume() { Call("OnResume"); }

void NativeAudioAndroid::OnPause() { Call("OnPause"); }

bool NativeAudioAndroid::InitDeafaultById(const std::string& id) {
  const std::string folder = Files::Join(AppPaths::PersistentDataPath(), kDefaultKitFolder) + "/";
  return LoadAudio(folder + id + ".wav", id);
}

}  // namespace dp
