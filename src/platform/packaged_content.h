#pragma once

#include <string>
#include <string_view>

// Where things lie in the packaged content folder: every path here is relative
// to that folder (read through file://), and in the content-server tree for the
// server part. The content generator writes exactly these paths and the app
// reads them, so both sides include this header.
namespace dp::packaged {

// The install list: a JSON array of {"source", "dest"} objects, source relative
// to the packaged content folder ("files/" + n + extension), dest relative to
// the data folder ("KitDefault/kit.txt").
inline constexpr std::string_view kInstallList = "install_list.json";
inline constexpr std::string_view kFilesFolder = "files/";

// The new-kit template document and the silent sound every new pad starts with.
inline constexpr std::string_view kTemplateKit = "kit.txt";
inline constexpr std::string_view kSilentWav = "silent.wav";

// Built-in pad skins, skin index 0..7: "Skins/SkinPad_1.png" … "Skins/SkinPad_8.png".
inline constexpr std::string_view kSkinsFolder = "Skins/";
inline constexpr int kSkinCount = 8;
inline std::string SkinPath(int index) {
  return std::string(kSkinsFolder) + "SkinPad_" + std::to_string(index + 1) + ".png";
}

// The light laid over a touched pad, whatever its skin.
inline constexpr std::string_view kFlashImage = "Skins/Flash.png";

// Number images of the pads, number image i (0..29) shows i + 1: "Numbers/1.png" … "Numbers/30.png".
inline constexpr std::string_view kNumbersFolder = "Numbers/";
inline constexpr int kNumberCount = 30;
inline std::string NumberPath(int index) { return std::string(kNumbersFolder) + std::to_string(index + 1) + ".png"; }

// Pack icons are "Icon/" + pack id + ".png" ("Icon/EDM Drum.png"); a pack
// without one shows kFallbackPackIcon.
inline constexpr std::string_view kIconFolder = "Icon/";
inline std::string PackIconPath(std::string_view packId) {
  return std::string(kIconFolder) + std::string(packId) + ".png";
}
inline constexpr std::string_view kFallbackPackIcon = "Icon/Kendang.png";
// The icon shown for a kit that has no "icon.png" of its own.
inline constexpr std::string_view kDefaultKitIcon = "Icon/DefaultKit.png";

// The MIDI map the desktop program starts from: "NOTE PAD" lines, '#' comments.
inline constexpr std::string_view kMidiMap = "midi_map.txt";

// The localization table: {"term": {"English": "...", "Indonesian": "..."}, ...}.
inline constexpr std::string_view kLocalizationTable = "Localization/terms.json";

// Names of the built-in songs in display order, a JSON array of texts; each
// song is installed as "songs/" + name + ".ogg" in the data folder.
inline constexpr std::string_view kSongNames = "song_names.json";

// Images of the ad placeholders: template name + ".png", for instance
// "DummyAds/Banners/BANNER_LANDSCAPE_BW_TENGAH.png", "DummyAds/Rewarded/1024x768.png".
inline constexpr std::string_view kDummyAdsFolder = "DummyAds/";
inline std::string DummyAdPath(std::string_view templateName) { return std::string(templateName) + ".png"; }

// The content-server tree, relative to a mirror root.
inline constexpr std::string_view kServerKitsFolder = "midis/kits/pads/";
inline constexpr std::string_view kServerKitList = "Data_Kits_Tovrin2.txt";
inline constexpr std::string_view kServerSoundPackFolder = "midis/sound_pack/";
inline constexpr std::string_view kServerMidiFolder = "midis/";

}  // namespace dp::packaged
