/*
 * Routes a dropped path: a sound file over a pad goes to PadSoundReplacer, other existing paths go
 * to the kit import. The enabled component registers itself in one shared weak handle, through
 * which Current finds it. Missing paths are turned away before any routing.
 */
#include "editing/file_drop.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>

#include "board/drum_item.h"
#include "editing/pad_sound_replacer.h"
#include "kits/kit_controller.h"
#include "kits/kit_import.h"
#include "platform/toast.h"
#include "services/files/files.h"
#include "services/log/log.h"

namespace dp {
namespace {

WeakHandle<FileDrop> current;

constexpr std::array kSoundExtensions = {".wav", ".mp3", ".ogg", ".flac", ".aif", ".aiff"};

}  // namespace

FileDrop* FileDrop::Current() { return current.Get(); }

void FileDrop::OnEnable() { current = this; }

void FileDrop::OnDisable() {
  // If another FileDrop was enabled before this one is disabled, its registration must survive.
  if (current.Get() == this) current.Reset();
}

bool FileDrop::IsSound(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  std::ranges::transform(extension, extension.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::ranges::find(kSoundExtensions, extension) != kSoundExtensions.end();
}

void FileDrop::Drop(const std::string& path, DrumItem* pad) {
  Log::Info("Drop " + path + (pad ? " onto pad " + pad->idWithGroup() : std::string(" onto the window")));
  if (!Files::Exists(path)) {
    Log::Error("Drop " + path + ": no such file or folder");
    Toast::Show("File not support");
    return;
  }
  // The IsFile test sends a folder named like "kit.wav" on to the import.
  if (Files::IsFile(path) && IsSound(path)) {
    PadSoundReplacer* replacer = padSoundReplacer.Get();
    if (!pad) {
      Toast::ShowText("Drop the sound onto a pad");
      return;
    }
    if (replacer) replacer->Replace(path, *pad);
    return;
  }
  KitController* kits = kitController.Get();
  if (!kits) return;
  kits->Import().OnPicked(path);
}

}  // namespace dp
