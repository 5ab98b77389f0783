/*
 * Queues the work that fills three trees: the installable staging folder, the packaged resources,
 * and the scratch and server folders behind the downloads. Each of the three generators collects
 * its renders in a local Jobs list and ends with RunAll, so no queued file exists before that last
 * call and its Status covers the whole tree. Sounds, songs and images are made inside the jobs, on
 * worker threads, so a job holds copies of what it needs and writes its own files. Sound packs are
 * split between two trees by whether they name an archive.
 */
#include "content/generate.h"

#include <nlohmann/json.hpp>

#include "content/art.h"
#include "content/jobs.h"
#include "content/kits.h"
#include "content/localization.h"
#include "content/midi.h"
#include "content/midi_map.h"
#include "content/packs.h"
#include "content/songs.h"
#include "content/writers.h"
#include "music/midi_filler.h"
#include "platform/packaged_content.h"

namespace dp::content {
namespace {

namespace fs = std::filesystem;

// Queues one job per song, so long renders can run side by side. The style is copied because the
// loop variable is gone by the time the job runs. A failed render returns its error before any
// file for that song is opened.
void AddSongJobs(Jobs& jobs, const fs::path& folder) {
  for (const SongStyle& style : BackingSongs()) {
    jobs.Add([style, folder]() -> Status {
      auto audio = RenderSong(Compose(style), kSoundfont);
      if (!audio) return std::unexpected(audio.error());
      return WriteOgg(folder / (style.title + ".ogg"), *audio, 0.3);
    });
  }
}

// A whole pack is a single job, because its songs come out of one seeded MidiPackSongs call. The
// [=] capture copies packId itself, not the reference, so the caller may pass a temporary string.
// The first song that fails ends the job, and files written before it stay on disk.
void AddMidiPackJobs(Jobs& jobs, const fs::path& folder, const std::string& packId, int count, uint64_t seed) {
  jobs.Add([=]() -> Status {
    for (const SongStyle& style : MidiPackSongs(packId, count, seed)) {
      auto stored = midi_filler::Insert(ToStandardMidiFile(Compose(style)));
      if (!stored) return std::unexpected(stored.error());
      if (auto written = WriteBytes(folder / (style.title + ".mid.bytes"), *stored); !written) return written;
    }
    return {};
  });
}

void AddPackJobs(Jobs& jobs, const SoundPack& pack, const fs::path& folder) {
  // The path is built now, while the name is at hand, but render() is called only inside the job,
  // so the synthesis is spread over the threads too.
  for (const auto& [name, render] : pack.sounds)
    jobs.Add([path = folder / (name + ".wav"), render] { return WriteWav(path, render()); });
}

// Frames(0.1) is 4410 samples at 44100 Hz, each set to zero.
Samples Silence() {
  // A short run of digital silence: a new pad sounds of nothing until its sound is chosen.
  return Samples(static_cast<size_t>(Frames(0.1)), 0.0f);
}

}  // namespace

// Everything below the folder is deleted, so pass only a folder whose whole content can be
// generated again. A folder that does not exist yet is no error for remove_all, so a first build
// passes through here as well.
Status ResetFolder(const fs::path& folder) {
  std::error_code error;
  fs::remove_all(folder, error);
  if (error) return Fail("cannot clear " + folder.string() + ": " + error.message());
  fs::create_directories(folder, error);
  if (error) return Fail("cannot create " + folder.string() + ": " + error.message());
  return {};
}

Status GenerateInstallable(const fs::path& staging) {
  Jobs jobs;
  AddSongJobs(jobs, staging / "songs");
  AddKitJobs(DefaultKit(), staging / "KitDefault", jobs);
  // GenerateServerFolders tests the same field the other way round, so a pack lands in exactly one
  // of the two trees.
  for (const SoundPack& pack : SoundPacks())
    if (pack.archive.empty()) AddPackJobs(jobs, pack, staging / pack.folder);
  // InstallDestination looks for the folder name "Dangdut1", so rename both together. The seed
  // 7001 lies below the server packs' range, which starts at 7100.
  AddMidiPackJobs(jobs, staging / "Dangdut1", "Dangdut_1", 4, 7001);
  return jobs.RunAll();
}

Status GenerateResources(const fs::path& content) {
  Jobs jobs;
  jobs.Add([content] { return WriteText(content / packaged::kTemplateKit, TemplateKitDocument().dump()); });
  jobs.Add([content] { return WriteWav(content / packaged::kSilentWav, Silence()); });
  jobs.Add(
      [content] { return WritePng(content / std::string(packaged::kFlashImage), kSkinSize, kSkinSize, FlashImage()); });
  for (int i = 0; i < packaged::kSkinCount; ++i)
    jobs.Add([content, i] { return WritePng(content / packaged::SkinPath(i), kSkinSize, kSkinSize, SkinImage(i)); });
  for (int i = 0; i < packaged::kNumberCount; ++i)
    jobs.Add([content, i] {
      // Indices count from zero but the pictures from one: the file for index 0 shows the number
      // 1.
      return WritePng(content / packaged::NumberPath(i), kNumberSize, kNumberSize, NumberImage(i + 1));
    });
  // The hue is taken from the pack's position in this list, so inserting a pack moves the ones
  // behind it to another hue index.
  auto packs = SoundPacks();
  for (size_t i = 0; i < packs.size(); ++i) {
    jobs.Add([content, id = packs[i].id, name = packs[i].name, i] {
      return WritePng(content / packaged::PackIconPath(id), kIconSize, kIconSize,
                      PackIcon(PackHue(i), IconLetters(name)));
    });
  }
  jobs.Add(
      [content] { return WritePng(content / packaged::kDefaultKitIcon, kIconSize, kIconSize, KitIcon(200, "KIT")); });
  jobs.Add([content] { return WriteText(content / packaged::kLocalizationTable, LocalizationTable().dump()); });
  // The desktop menu's icon; installed apart from the content.
  jobs.Add([content] { return WritePng(content / kDesktopIcon, kIconSize, kIconSize, AppIcon(kIconSize)); });
  // The return type is spelled out because the two return statements have different types,
  // std::unexpected and Status, from which a lambda cannot deduce one.
  jobs.Add([content]() -> Status {
    auto map = MidiMapText(DefaultKit());
    if (!map) return std::unexpected(map.error());
    return WriteText(content / packaged::kMidiMap, *map);
  });
  // These are the same titles, in the same order, that AddSongJobs uses as file names, so a listed
  // name leads to its .ogg file.
  jobs.Add([content] {
    nlohmann::json names = nlohmann::json::array();
    for (const SongStyle& style : BackingSongs()) names.push_back(style.title);
    return WriteText(content / packaged::kSongNames, names.dump());
  });
  // Holds just sizes and pointers to string literals, so a job can keep a plain copy after the
  // table has gone out of scope.
  struct Ad {
    const char* name;
    int width, height;
    const char* title;
  };
  constexpr Ad kAds[] = {
      {"Banners/SMART_BANNER", 728, 90, "Sample Banner"},
      {"Banners/MEDIUM_RECTANGLE", 300, 250, "Sample Ad"},
      {"Banners/BANNER_LANDSCAPE_ATAS_KR", 320, 50, "Sample Banner"},
      {"Banners/BANNER_LANDSCAPE_ATAS_TENGAH", 320, 50, "Sample Banner"},
      {"Banners/BANNER_LANDSCAPE_ATAS_KANAN", 320, 50, "Sample Banner"},
      {"Banners/BANNER_LANDSCAPE_BW_KR", 320, 50, "Sample Banner"},
      {"Banners/BANNER_LANDSCAPE_BW_TENGAH", 320, 50, "Sample Banner"},
      {"Banners/BANNER_LANDSCAPE_BW_KN", 320, 50, "Sample Banner"},
      {"Banners/SMART_BANNER_BAWAH", 480, 64, "Sample Banner"},
      {"Banners/SMART_BANNER_ATAS", 480, 64, "Sample Banner"},
      {"Banners/BANNER_ATAS_KIRI", 320, 50, "Sample Banner"},
      {"Banners/BANNER_ATAS_TENGAH", 320, 50, "Sample Banner"},
      {"Banners/BANNER_ATAS_KANAN", 320, 50, "Sample Banner"},
      {"Banners/BANNER_BAWAH_KIRI", 320, 50, "Sample Banner"},
      {"Banners/BANNER_BAWAH_TENGAH", 320, 50, "Sample Banner"},
      {"Banners/BANNER_BAWAH_KANAN", 320, 50, "Sample Banner"},
      {"Interstitials/1024x768", 1024, 768, "Sample Interstitial"},
      {"Interstitials/768x1024", 768, 1024, "Sample Interstitial"},
      {"Rewarded/1024x768", 1024, 768, "Sample Rewarded Video"},
      {"Rewarded/768x1024", 768, 1024, "Sample Rewarded Video"},
  };
  for (const Ad& ad : kAds) {
    jobs.Add([content, ad] {
      std::string name = std::string(packaged::kDummyAdsFolder) + ad.name;
      return WritePng(content / packaged::DummyAdPath(name), ad.width, ad.height,
                      AdImage(ad.width, ad.height, ad.title, ad.name));
    });
  }
  return jobs.RunAll();
}

// Odd indices get absolute addresses and even ones stay relative, so a list with a public base
// exercises both forms. With a base set, kits 0 and 2 keep "path.zip" while kit 1 gets the base,
// the kits folder and then "path.zip".
std::pair<std::string, std::string> ServerKitAddresses(const std::string& kitPath, std::size_t index,
                                                       const std::string& publicBase) {
  const std::string archive = kitPath + ".zip";
  const std::string icon = "icons/" + kitPath + ".png";
  // Without a public address the tree works wherever it is served from.
  if (publicBase.empty() || index % 2 == 0) return {archive, icon};
  // The early return guarantees a non-empty string, which back() requires. A slash is added only
  // when the base lacks one; the kits folder is joined to the archive name without a separator, so
  // it must bring its own.
  std::string base = publicBase;
  if (base.back() != '/') base += '/';
  base += std::string(packaged::kServerKitsFolder);
  return {base + archive, base + icon};
}

Status GenerateServerFolders(const fs::path& scratch, const fs::path& server, const std::string& publicBase) {
  Jobs jobs;
  fs::path kitsFolder = server / packaged::kServerKitsFolder;
  // ordered_json keeps keys in insertion order, so entries are written as id, name, author and so
  // on, rather than sorted by key.
  nlohmann::ordered_json list;
  list["kits"] = nlohmann::ordered_json::array();
  auto kits = ServerKits();
  for (size_t i = 0; i < kits.size(); ++i) {
    const KitDefinition& kit = kits[i];
    AddKitJobs(kit, scratch / "kits" / kit.path, jobs);
    // This path has to match the "icons/" address that ServerKitAddresses puts in the list.
    jobs.Add([kit, kitsFolder] {
      return WritePng(kitsFolder / "icons" / (kit.path + ".png"), kIconSize, kIconSize,
                      KitIcon(kit.iconHue, kit.iconText));
    });
    const auto [archive, icon] = ServerKitAddresses(kit.path, i, publicBase);
    nlohmann::ordered_json entry;
    entry["id"] = kit.id;
    entry["name"] = kit.name;
    entry["author"] = kit.author;
    entry["path"] = kit.path;
    entry["url"] = archive;
    entry["url_image"] = icon;
    entry["youtube"] = kit.youtube;
    entry["facebook"] = kit.facebook;
    list["kits"].push_back(std::move(entry));
  }
  // The lambda copies the list at this point, so the job must be added after the loop; any entry
  // pushed later would be absent from the file.
  jobs.Add([list, kitsFolder] { return WriteText(kitsFolder / packaged::kServerKitList, list.dump()); });
  for (const SoundPack& pack : SoundPacks()) {
    if (pack.archive.empty()) continue;
    // The stem drops folder and extension, so an archive "a/b.zip" is gathered in "sound_pack/b".
    fs::path stem = fs::path(pack.archive).stem();
    AddPackJobs(jobs, pack, scratch / "sound_pack" / stem);
  }
  // One counter runs through both loops: Dangdut 2 to 6 take 7100 to 7104 and Pop 1 to 10 take
  // 7105 to 7114. Adding a pack in the middle changes the seed, and so the input, of each pack
  // after it. Dangdut starts at 2 because the first one is in the installable tree.
  uint64_t seed = 7100;
  for (int i = 2; i <= 6; ++i)
    AddMidiPackJobs(jobs, scratch / "midis" / ("Dangdut" + std::to_string(i)), "Dangdut_" + std::to_string(i), 3,
                    seed++);
  for (int i = 1; i <= 10; ++i)
    AddMidiPackJobs(jobs, scratch / "midis" / ("Pop" + std::to_string(i)), "Pop_" + std::to_string(i), 3, seed++);
  return jobs.RunAll();
}

}  // namespace dp::content
