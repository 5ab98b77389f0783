/*
 * Holds the packaged content folder to what the app expects of it: the install list and its files,
 * the default and template kits, songs, images, the localization table and the built-in MIDI pack.
 * InstallList turns the JSON list into a map from installed path to source file, and several tests
 * find their files through that map. The first test reads the raw list instead, because order and
 * duplicates are lost in the map. Tests share no state; each reads its files again.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>

#include "board/json_data.h"
#include "music/midi_filler.h"
#include "platform/packaged_content.h"
#include "tools/content_checks.h"

namespace dp::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// With exceptions turned off, a missing or malformed file gives a discarded value. Callers check
// is_discarded, is_array or is_object before they rely on the content.
json ReadJson(const fs::path& path) {
  std::ifstream in(path);
  return json::parse(in, nullptr, false);
}

// The install list as dest → source path in the packaged folder.
std::map<std::string, fs::path> InstallList() {
  // A dest listed twice keeps its last source, so duplicates cannot be seen here; the install list
  // test catches them.
  std::map<std::string, fs::path> pairs;
  for (const json& entry : ReadJson(ContentDir() / packaged::kInstallList))
    pairs[entry.at("dest").get<std::string>()] = ContentDir() / entry.at("source").get<std::string>();
  return pairs;
}

// Three rows of five; with the groups pads_1 and pads_2 they make the thirty pads of a kit.
const std::array<std::string, 15> kPositions = {"a0", "a1", "a2", "a3", "a4", "b0", "b1", "b2",
                                                "b3", "b4", "c0", "c1", "c2", "c3", "c4"};

TEST(PackagedContent, InstallListPairsPointAtNumberedFilesAndFollowTheConvention) {
  json list = ReadJson(ContentDir() / packaged::kInstallList);
  ASSERT_TRUE(list.is_array());
  std::set<std::string> dests;
  std::map<std::string, int> perFolder;
  for (size_t i = 0; i < list.size(); ++i) {
    std::string source = list[i].at("source"), dest = list[i].at("dest");
    fs::path sourcePath(source);
    // parent_path drops the trailing slash that the folder constant carries, so it is put back
    // before comparing.
    EXPECT_EQ(sourcePath.parent_path().string() + "/", packaged::kFilesFolder) << source;
    // Files are numbered from 1 in list order: the entry at index 2 must have the stem "3".
    // Inserting or removing an entry in the middle therefore means renaming the sources after it.
    EXPECT_EQ(sourcePath.stem().string(), std::to_string(i + 1)) << source;
    EXPECT_EQ(sourcePath.extension(), fs::path(dest).extension()) << source << " -> " << dest;
    EXPECT_TRUE(fs::is_regular_file(ContentDir() / source)) << source;
    // insert reports false in second when the dest is already in the set.
    EXPECT_TRUE(dests.insert(dest).second) << "two entries install " << dest;
    ++perFolder[fs::path(dest).parent_path().string()];
  }
  EXPECT_EQ(perFolder["KitDefault"], 32);  // kit.txt, icon.png, 30 pad sounds
  // operator[] adds a folder that was never seen with a count of 0, so a missing folder fails
  // these comparisons instead of throwing.
  for (const char* folder : {"sounds/drum", "sounds/edm drum", "sounds/crash", "sounds/tambourine"})
    EXPECT_GE(perFolder[folder], 8) << folder;
  EXPECT_GE(perFolder["Midis/Dangdut_1"], 4);
  EXPECT_EQ(perFolder["songs"], 5);
  // KitDefault, four sound folders, one MIDI folder and songs make 7. The lookups above have
  // already added any of these that was missing, so a larger size means an entry installs
  // somewhere else.
  EXPECT_EQ(perFolder.size(), 7u) << "files land only in the known folders";
  for (int group = 1; group <= 2; ++group)
    for (const std::string& position : kPositions)
      EXPECT_TRUE(dests.contains("KitDefault/pads_" + std::to_string(group) + "_" + position + ".wav")) << position;
}

TEST(PackagedContent, DefaultKitIsUsableWithThirtyDistinctLabelledPads) {
  auto pairs = InstallList();
  // A dest that is not in the list gives an empty path, which reads as discarded and stops at the
  // next check.
  json kit = ReadJson(pairs["KitDefault/kit.txt"]);
  ASSERT_FALSE(kit.is_discarded());
  EXPECT_EQ(kit["id"], "DefaultKit");
  EXPECT_EQ(kit["author"], "Admin");
  // Holds whole file contents, so pads with identical bytes collapse into one element: a single
  // shared sound would leave 29.
  std::set<std::vector<uint8_t>> sounds;
  int loops = 0;
  for (const char* group : {"pads_1", "pads_2"}) {
    ASSERT_TRUE(kit.contains(group)) << group;
    for (const std::string& position : kPositions) {
      const json& pad = kit[group][position];
      EXPECT_FALSE(pad.value("text", "").empty()) << group << " " << position;
      // The two defaults lie outside 0..7 on opposite sides, so a pad without a color fails both
      // checks instead of passing one by accident.
      EXPECT_GE(pad.value("color", -1), 0);
      EXPECT_LE(pad.value("color", 8), 7);
      loops += pad.value("loop", false) ? 1 : 0;
      sounds.insert(ReadBinary(pairs["KitDefault/" + std::string(group) + "_" + position + ".wav"]));
    }
  }
  EXPECT_EQ(sounds.size(), 30u) << "every pad has a sound of its own";
  EXPECT_GE(loops, 2);
  EXPECT_EQ(PngSize(pairs["KitDefault/icon.png"]).first, 256);
}

TEST(PackagedContent, EveryInstalledSoundFollowsThePadSoundRules) {
  auto pairs = InstallList();
  json kit = ReadJson(pairs["KitDefault/kit.txt"]);
  int checked = 0;
  for (const auto& [dest, source] : pairs) {
    if (fs::path(dest).extension() != ".wav") continue;
    bool loop = false;
    std::string stem = fs::path(dest).stem().string();
    // The stem "pads_1_a0" splits into the group "pads_1" (six characters) and, past the
    // underscore, the position "a0". Loop flags exist only in the kit, so sounds outside
    // KitDefault are checked as one-shots.
    if (dest.starts_with("KitDefault/")) loop = kit[stem.substr(0, 6)][stem.substr(7)].value("loop", false);
    EXPECT_EQ(SoundProblems(source, loop), "") << dest;
    ++checked;
  }
  // A lower bound of 62, thirty kit pads and eight sounds in each of four packs, so the test
  // cannot pass because the loop skipped everything.
  EXPECT_GE(checked, 30 + 4 * 8);
}

TEST(PackagedContent, NewKitsHaveATemplateAndASilentSound) {
  json kit = ReadJson(ContentDir() / packaged::kTemplateKit);
  ASSERT_FALSE(kit.is_discarded());
  for (const char* group : {"pads_1", "pads_2"}) {
    ASSERT_TRUE(kit.contains(group));
    for (const std::string& position : kPositions) EXPECT_TRUE(kit[group].contains(position)) << group << position;
  }
  // libsndfile wants the format field zero when it opens a file for reading, hence the braces.
  SF_INFO info{};
  SNDFILE* file = sf_open((ContentDir() / packaged::kSilentWav).c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr);
  std::vector<short> samples(static_cast<size_t>(info.frames));
  sf_readf_short(file, samples.data(), info.frames);
  sf_close(file);
  EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  EXPECT_EQ(info.channels, 1);
  EXPECT_EQ(info.samplerate, 44100);
  // all_of is true for an empty range, so a file without samples has to be ruled out separately.
  EXPECT_GT(samples.size(), 0u);
  EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](short s) { return s == 0; }));
}

TEST(PackagedContent, SongNamesListInstalledStereoSongsOfUsableLength) {
  auto pairs = InstallList();
  json names = ReadJson(ContentDir() / packaged::kSongNames);
  ASSERT_TRUE(names.is_array());
  EXPECT_EQ(names.size(), 5u);
  for (const json& name : names) {
    // The list holds bare names, without folder or extension; a name X must be installed as
    // "songs/X.ogg".
    std::string dest = "songs/" + name.get<std::string>() + ".ogg";
    ASSERT_TRUE(pairs.contains(dest)) << dest;
    SF_INFO info{};
    SNDFILE* file = sf_open(pairs[dest].c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << dest;
    // sf_open has already filled in info, so the file can be closed before the checks; no audio is
    // decoded.
    sf_close(file);
    EXPECT_EQ(info.format, SF_FORMAT_OGG | SF_FORMAT_VORBIS) << dest;
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.samplerate, 44100);
    // frames counts one sample per channel together, so stereo needs no division by two: 45
    // seconds are 1,984,500 frames.
    double seconds = static_cast<double>(info.frames) / info.samplerate;
    EXPECT_GE(seconds, 45.0) << dest;
    EXPECT_LE(seconds, 120.0) << dest;
  }
}

TEST(PackagedContent, ImagesLieWhereTheAppLooksForThem) {
  // Only the first number of the pair, the width, is compared here and for the number images.
  for (int i = 0; i < packaged::kSkinCount; ++i)
    EXPECT_EQ(PngSize(ContentDir() / packaged::SkinPath(i)).first, 256) << i;
  for (int i = 0; i < packaged::kNumberCount; ++i)
    EXPECT_EQ(PngSize(ContentDir() / packaged::NumberPath(i)).first, 128) << i;
  // The sound picker's pack ids, in its order.
  for (const char* id :
       {"Drum",          "EDM Drum", "Crash",     "Tambourine", "Kendang",     "Drum Kendang", "Kendang Jaranan",
        "Kendang Sunda", "Ketipung", "K_Jaipong", "K_Jawa",     "K_KetDutPlo", "K_Monata",     "K_Bajidor",
        "K_Japlo",       "K_Rampak", "Rebana",    "Angklung",   "Flute",       "Pianika",      "Saxophone",
        "Peking",        "Saron",    "Bonang",    "Senggak",    "Kenong",      "Darbuka",      "Hadroh"})
    EXPECT_GT(PngSize(ContentDir() / packaged::PackIconPath(id)).first, 0) << id;
  EXPECT_GT(PngSize(ContentDir() / packaged::kFallbackPackIcon).first, 0);
  EXPECT_GT(PngSize(ContentDir() / packaged::kDefaultKitIcon).first, 0);
  for (const char* ad : {"Banners/SMART_BANNER",
                         "Banners/MEDIUM_RECTANGLE",
                         "Banners/BANNER_LANDSCAPE_ATAS_KR",
                         "Banners/BANNER_LANDSCAPE_ATAS_TENGAH",
                         "Banners/BANNER_LANDSCAPE_ATAS_KANAN",
                         "Banners/BANNER_LANDSCAPE_BW_KR",
                         "Banners/BANNER_LANDSCAPE_BW_TENGAH",
                         "Banners/BANNER_LANDSCAPE_BW_KN",
                         "Banners/SMART_BANNER_BAWAH",
                         "Banners/SMART_BANNER_ATAS",
                         "Banners/BANNER_ATAS_KIRI",
                         "Banners/BANNER_ATAS_TENGAH",
                         "Banners/BANNER_ATAS_KANAN",
                         "Banners/BANNER_BAWAH_KIRI",
                         "Banners/BANNER_BAWAH_TENGAH",
                         "Banners/BANNER_BAWAH_KANAN",
                         "Interstitials/1024x768",
                         "Interstitials/768x1024",
                         "Rewarded/1024x768",
                         "Rewarded/768x1024"}) {
    std::string name = std::string(packaged::kDummyAdsFolder) + ad;
    EXPECT_GT(PngSize(ContentDir() / packaged::DummyAdPath(name)).first, 0) << name;
  }
  // Both dimensions must match the name in this order, which the check above for a positive first
  // number does not show.
  EXPECT_EQ(PngSize(ContentDir() / packaged::DummyAdPath("DummyAds/Rewarded/768x1024")), std::make_pair(768, 1024));
}

TEST(PackagedContent, LocalizationTableTranslatesEveryTermTheAppShows) {
  json table = ReadJson(ContentDir() / packaged::kLocalizationTable);
  ASSERT_TRUE(table.is_object());
  // Covers terms beyond those named below: any row in the table needs both languages with text
  // that is not empty.
  for (const auto& [term, texts] : table.items()) {
    for (const char* language : {"English", "Indonesian"}) {
      ASSERT_TRUE(texts.contains(language)) << term;
      EXPECT_FALSE(texts[language].get<std::string>().empty()) << term << " " << language;
    }
  }
  // Terms are lookup keys compared exactly, so spelling, case and punctuation here must be the
  // same as in the table.
  for (const char* term : {"Finish Editing", "Cannot edit while recording.", "Cannot edit while playing song.",
                           "Cannot open kit while recording.", "Cannot open kit while playing song.",
                           "Reward ads failed", "Reward ads not ready", "Name cannot empty!", "File not support",
                           "File error", "Audio not support", "Please wait", "Donwload data error", "Downloading data",
                           "Playing song", "Kit shared", "Kit imported", "Record exported"})
    EXPECT_TRUE(table.contains(term)) << term;
}

TEST(PackagedContent, InstalledMidiPackHoldsStandardMidiFilesWithDrums) {
  int songs = 0;
  for (const auto& [dest, source] : InstallList()) {
    if (!dest.starts_with("Midis/Dangdut_1/")) continue;
    EXPECT_TRUE(dest.ends_with(".mid.bytes")) << dest;
    auto stored = ReadBinary(source);
    auto midi = midi_filler::Remove(stored);
    ASSERT_TRUE(midi) << dest;
    // The stored form is exactly two bytes longer than the MIDI data that Remove returns.
    EXPECT_EQ(midi->size() + 2, stored.size());
    MidiSummary summary = ParseStandardMidi(*midi);
    EXPECT_EQ(summary.error, "") << dest;
    EXPECT_GT(summary.drumNotes, 100) << dest;
    // Parsing the stored bytes directly must fail, which proves that the filler is really there
    // and that Remove did some work.
    EXPECT_EQ(ParseStandardMidi(stored).error.empty(), false) << "the stored form is not a plain MIDI file";
    ++songs;
  }
  EXPECT_GE(songs, 4);
}

}  // namespace
}  // namespace dp::test

namespace dp::test {
namespace {

// The packaged kits carry none of the optional pad fields; reading and
// writing them must leave every byte where it was.
TEST(PackagedContentTest, TheDefaultKitAndTheTemplateWriteBackByteForByte) {
  auto pairs = InstallList();
  for (const fs::path& path : {pairs["KitDefault/kit.txt"], ContentDir() / packaged::kTemplateKit}) {
    SCOPED_TRACE(path.string());
    // Binary mode keeps line endings as they are on disk; a translated newline would hide or fake
    // a difference.
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    auto data = JsonData::Parse(bytes);
    ASSERT_TRUE(data) << data.error().message;
    // Comparing text and not parsed values also pins key order, indentation and number format.
    EXPECT_EQ(data->ToJson(), bytes);
  }
}

}  // namespace
}  // namespace dp::test
