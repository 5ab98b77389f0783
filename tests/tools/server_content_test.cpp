/*
 * Tests the content a server offers for download, first as files on disk and then over HTTP. Kit,
 * sound pack and MIDI pack archives are each unpacked into a temporary folder of their own, and
 * what comes out is judged by the helpers that the packaged content tests use too. Kit addresses
 * are checked three ways: resolved to files in the tree, built by ServerKitAddresses for given
 * bases, and fetched from a running ContentServer.
 */
#include <fluidsynth.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "content/generate.h"
#include "content_server/content_server.h"
#include "music/midi_filler.h"
#include "platform/packaged_content.h"
#include "services/zip/zip_archive.h"
#include "tools/content_checks.h"

namespace dp::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

fs::path KitsFolder() { return ServerDir() / packaged::kServerKitsFolder; }

// An unreadable list comes back as a discarded value, for which contains("kits") is false, so the
// caller's first check stops the test.
json KitList() {
  std::ifstream in(KitsFolder() / packaged::kServerKitList);
  return json::parse(in, nullptr, false);
}

// Where a kit list address lies in the tree: below the kits folder of the
// mirror, since no address is fixed to a host.
fs::path Resolve(const std::string& url) {
  // This check does not end the test: an address with a host is reported here, and the path built
  // from it is still returned.
  EXPECT_EQ(url.find("http"), std::string::npos) << url;
  return KitsFolder() / url;
}

// Lists direct children only, in no particular order. The paths are collected before the caller's
// loop starts, so that loop may create and remove files in the same folder.
std::vector<fs::path> Files(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
  return files;
}

TEST(ServerContent, KitListOffersDistinctKitsThatUnpackIntoPlayableKits) {
  json list = KitList();
  ASSERT_TRUE(list.contains("kits"));
  ASSERT_GE(list["kits"].size(), 6u);
  int relative = 0, absolute = 0;
  // A repeated id or name makes insert return false, so each must be unique across the whole list.
  std::set<std::string> ids, names;
  for (const json& kit : list["kits"]) {
    for (const char* key : {"id", "name", "author", "path", "url", "url_image", "youtube", "facebook"})
      ASSERT_TRUE(kit.contains(key) && kit[key].is_string()) << key;
    std::string url = kit["url"];
    (url.find("http") != std::string::npos ? absolute : relative)++;
    EXPECT_TRUE(ids.insert(kit["id"]).second);
    EXPECT_TRUE(names.insert(kit["name"]).second);
    EXPECT_GT(PngSize(Resolve(kit["url_image"])).first, 0) << kit["url_image"];

    // Made anew for each kit, so sounds left by one archive cannot count towards the next.
    TempFolder folder;
    auto unpacked = ZipArchive::Unpack(Resolve(url).string(), folder.Path().string());
    ASSERT_TRUE(unpacked) << url << ": " << unpacked.error().message;
    std::ifstream in(folder.Path() / "kit.txt");
    json document = json::parse(in, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << url;
    ASSERT_TRUE(document.contains("pads_1") || document.contains("pads_2")) << url;
    int sounds = 0;
    for (const fs::path& file : Files(folder.Path())) {
      if (file.extension() != ".wav") continue;
      std::string stem = file.stem().string();
      // Sound files are named after their pad: "pads_2_c4" gives the group "pads_2" and the
      // position "c4". The pad's loop flag decides which sound rules apply.
      bool loop = document[stem.substr(0, 6)][stem.substr(7)].value("loop", false);
      EXPECT_EQ(SoundProblems(file, loop), "") << url << " " << stem;
      ++sounds;
    }
    // Two groups of fifteen positions; a kit that fills only one group would stop at 15.
    EXPECT_EQ(sounds, 30) << url;
  }
  // Served from any host, port or file:// root, every address still works.
  EXPECT_GT(relative, 0);
  EXPECT_EQ(absolute, 0);
}

// Built for a known public address, every other kit names it in full (the
// form a list may also have); an address without its slash gets one.
TEST(ServerContent, KitAddressesAreRelativeUnlessAPublicAddressIsGiven) {
  struct Case {
    // The kit's place in the list. With a base given, the odd places in these cases (1 and 3) get
    // full addresses while 0 stays relative.
    std::size_t index;
    // Empty when no public address is given; then both even and odd places stay relative.
    std::string base;
    std::string archive;
    std::string icon;
  };
  const std::string kits = std::string(packaged::kServerKitsFolder);
  const std::vector<Case> cases = {
      {0, "", "KitA.zip", "icons/KitA.png"},
      {1, "", "KitA.zip", "icons/KitA.png"},
      {0, "https://cdn.example.org/drums/", "KitA.zip", "icons/KitA.png"},
      {1, "https://cdn.example.org/drums/", "https://cdn.example.org/drums/" + kits + "KitA.zip",
       "https://cdn.example.org/drums/" + kits + "icons/KitA.png"},
      {3, "https://cdn.example.org", "https://cdn.example.org/" + kits + "KitA.zip",
       "https://cdn.example.org/" + kits + "icons/KitA.png"},
  };
  for (const Case& c : cases) {
    // The archive and the icon switch form together: for index 1 with a base, both start with that
    // base followed by the kits folder.
    const auto [archive, icon] = content::ServerKitAddresses("KitA", c.index, c.base);
    EXPECT_EQ(archive, c.archive) << c.index << " " << c.base;
    EXPECT_EQ(icon, c.icon) << c.index << " " << c.base;
  }
}

TEST(ServerContent, SoundPackArchivesUnpackIntoListableSounds) {
  for (const char* archive :
       {"kendang.zip",  "drum_kendang.zip",   "kendang_jaranan.zip", "kendang_sunda.zip", "ketipung.zip",
        "kjaipong.zip", "kjawa.zip",          "ketdutplo.zip",       "kmonata.zip",       "kbajidor.zip",
        "kjaplo.zip",   "Kendang Rampak.zip", "rebana.zip",          "angklung.zip",      "flute.zip",
        "pianika.zip",  "saxophone.zip",      "peking.zip",          "saron.zip",         "bonang.zip",
        "senggak.zip",  "kenong.zip",         "darbuka.zip",         "hadroh.zip"}) {
    TempFolder folder;
    auto unpacked =
        ZipArchive::Unpack((ServerDir() / packaged::kServerSoundPackFolder / archive).string(), folder.Path().string());
    ASSERT_TRUE(unpacked) << archive << ": " << unpacked.error().message;
    int listed = 0;
    for (const fs::path& file : Files(folder.Path())) {
      // The picker offers only ".wav" files lying directly in the pack folder.
      EXPECT_EQ(file.extension(), ".wav") << archive << " " << file;
      // Packs carry no kit.txt that could mark a loop, so their sounds are checked as one-shots.
      EXPECT_EQ(SoundProblems(file, false), "") << archive << " " << file.filename();
      ++listed;
    }
    // The same minimum of eight that the built-in sound packs have to meet.
    EXPECT_GE(listed, 8) << archive;
  }
}

TEST(ServerContent, MidiPackArchivesHoldMidiFilesTheSynthesizerPlays) {
  std::vector<std::string> archives;
  // Numbering starts at 2 because Dangdut_1 is installed with the app and checked among the
  // packaged content. With the ten Pop packs this makes fifteen archives.
  for (int i = 2; i <= 6; ++i) archives.push_back("Dangdut" + std::to_string(i) + ".zip");
  for (int i = 1; i <= 10; ++i) archives.push_back("Pop" + std::to_string(i) + ".zip");
  std::unique_ptr<fluid_settings_t, void (*)(fluid_settings_t*)> settings(new_fluid_settings(), delete_fluid_settings);
  // Declared after the settings it was created from, so it is destroyed before them; the players
  // made in the loop are gone before either.
  std::unique_ptr<fluid_synth_t, void (*)(fluid_synth_t*)> synth(new_fluid_synth(settings.get()), delete_fluid_synth);
  for (const std::string& archive : archives) {
    TempFolder folder;
    auto unpacked =
        ZipArchive::Unpack((ServerDir() / packaged::kServerMidiFolder / archive).string(), folder.Path().string());
    ASSERT_TRUE(unpacked) << archive << ": " << unpacked.error().message;
    int songs = 0;
    // The list is complete before song.mid is written into the folder, so that helper file is
    // never taken for one of the pack's own.
    for (const fs::path& file : Files(folder.Path())) {
      ASSERT_TRUE(file.string().ends_with(".mid.bytes")) << file;
      auto midi = midi_filler::Remove(ReadBinary(file));
      ASSERT_TRUE(midi) << file;
      MidiSummary summary = ParseStandardMidi(*midi);
      EXPECT_EQ(summary.error, "") << file;
      EXPECT_GT(summary.drumNotes, 0) << file;
      // The media player's synthesizer is the oracle: it must take the file.
      fs::path plain = folder.Path() / "song.mid";
      // The stream is a temporary that closes at the end of this statement, so the bytes are on
      // disk before fluid_is_midifile opens the path.
      std::ofstream(plain, std::ios::binary).write(reinterpret_cast<const char*>(midi->data()), midi->size());
      EXPECT_TRUE(fluid_is_midifile(plain.c_str())) << file;
      // Each file gets a new player on the shared synthesizer, so nothing queued for one song
      // carries over to the next.
      std::unique_ptr<fluid_player_t, void (*)(fluid_player_t*)> player(new_fluid_player(synth.get()),
                                                                        delete_fluid_player);
      EXPECT_EQ(fluid_player_add_mem(player.get(), midi->data(), midi->size()), FLUID_OK) << file;
      fs::remove(plain);
      ++songs;
    }
    EXPECT_GE(songs, 3) << archive;
  }
}

TEST(ContentServer, ServesTheTreeWhoseAddressesWorkOnItsOwnPort) {
  // Port 0 lets the system choose a free port, so test runs side by side do not collide; Port()
  // tells which one it was.
  auto server = content::ContentServer::Start(ServerDir().string(), 0);
  ASSERT_TRUE(server) << server.error().message;
  httplib::Client client("127.0.0.1", (*server)->Port());
  std::string listPath = "/" + std::string(packaged::kServerKitsFolder) + std::string(packaged::kServerKitList);
  auto listed = client.Get(listPath.c_str());
  // The result is empty when no response arrived, so this must hold before the status is read.
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->status, 200);
  json list = json::parse(listed->body);
  for (const json& kit : list["kits"]) {
    std::string url = kit["url"];
    // A relative address is completed the way a client would do it, from the origin and the kits
    // folder; a full one is taken as it stands and must begin with this server's origin.
    std::string path = url.find("http") != std::string::npos
                           ? url
                           : (*server)->Origin() + std::string(packaged::kServerKitsFolder) + url;
    ASSERT_TRUE(path.starts_with((*server)->Origin())) << path;
    // What remains is the path below the root. For "KitA.zip" it is the kits folder followed by
    // that name, and it serves both for the request and for finding the file on disk.
    std::string relative = path.substr((*server)->Origin().size());
    auto archive = client.Get(("/" + relative).c_str());
    ASSERT_TRUE(archive) << path;
    EXPECT_EQ(archive->status, 200) << path;
    auto expected = ReadBinary(ServerDir() / relative);
    // The string is built from a range and not from a C string, so zero bytes inside the archive
    // are compared too.
    EXPECT_EQ(archive->body, std::string(expected.begin(), expected.end())) << path;
  }
  // This archive has a space in its name, so the request succeeds only if the server decodes %20.
  auto pack = client.Get("/midis/sound_pack/Kendang%20Rampak.zip");
  ASSERT_TRUE(pack);
  EXPECT_EQ(pack->status, 200);
  EXPECT_EQ(client.Get("/midis/no_such_pack.zip")->status, 404);
  auto climbing = client.Get("/../../../etc/passwd");
  // Either no response or a status other than 200 passes: what matters is that a path above the
  // root does not yield a file.
  EXPECT_TRUE(!climbing || climbing->status != 200);
}

TEST(ContentServer, RefusesARootThatIsNotAFolder) {
  // Start reports the failure through its result, which tests false, at startup and not at the
  // first request.
  auto server = content::ContentServer::Start((ServerDir() / "no_such_folder").string(), 0);
  EXPECT_FALSE(server);
}

}  // namespace
}  // namespace dp::test
