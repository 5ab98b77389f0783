#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dp {

// The static bridge to the native low-latency pad player on the Java side.
// Every operation is one static call of the Java class named in
// classJavaBridge. Nothing reaches Java before Init has made the class handle,
// and nothing ever does in preview mode; a Java call that fails is logged and
// swallowed, so a broken player costs sound, never the app.
//
// Main thread only: every call is a synchronous call into the Java side.
class NativeAudioAndroid {
 public:
  // The fully qualified Java class of the native pad player; set it before
  // Init to use another build of the Java side. The desktop registers its own
  // pad player under this name.
  static std::string classJavaBridge;
  // False until Init has made the class handle; stays set for the whole run,
  // also after OnDestroy.
  static bool isInit;

  static void Init();
  // True when the file at path is loaded under id (always true in preview
  // mode, false before Init).
  // shaping: the pad's pitch, pan, cuts, decay, choke number and layers as
  // the player's JSON text; empty (the call of old, two arguments): none.
  static bool LoadAudio(const std::string& path, const std::string& id, const std::string& shaping = {});
  // arrivalNs: when the strike arrived, on the mixer's clock; the player
  // places the sound after it rather than after the call. strength (0 … 1)
  // chooses among the pad's layers.
  static void Play(const std::string& id, float vol, std::int64_t arrivalNs, float strength = 1.0f);
  static void PlayLoop(const std::string& id, float vol, std::int64_t arrivalNs, float strength = 1.0f);
  static void Stop(const std::string& id);
  // Plays the file at path once, without loading it under an id.
  static void PlayTes(const std::string& path);
  // After a batch of loads: from then on every sound loaded is playable.
  static void RestartAudioStream();
  static void OnDestroy();
  static void StartAudioStream();
  static void OnResume();
  static void OnPause();
  // The default kit's folder in the data folder; the kit library names it
  // from here, below which it sits.
  static constexpr std::string_view kDefaultKitFolder = "kit0";
  // Loads the default kit's sound file of id under id.
  static bool InitDeafaultById(const std::string& id);
};

}  // namespace dp
