/*
 * Fills the given registry with the desktop ads, pad player and converter, keyed by class names
 * taken from constants elsewhere in the program, so no name is spelled out twice.
 */
#include "app/host_components.h"

#include <string>

#include "board/native_audio_android.h"
#include "editing/ffmpeg_wrapper.h"
#include "host/ads/desktop_ads.h"
#include "host/converter/desktop_converter.h"
#include "host/pad_player/desktop_pad_player.h"
#include "platform/ads_settings.h"

namespace dp {

void RegisterHostComponents(BridgeRegistry& registry) {
  RegisterDesktopAds(registry, std::string(ads_settings::kJavaClassName));
  RegisterDesktopPadPlayer(registry, NativeAudioAndroid::classJavaBridge);
  RegisterDesktopConverter(registry, FFMpegWrapper::classJavaBridge);
}

}  // namespace dp
