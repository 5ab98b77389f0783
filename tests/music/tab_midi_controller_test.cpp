/*
 * Checks the MIDI pack tab from its first showing to the playing of a song: listing packs and
 * songs, unlocking by a reward video, downloading an archive and unpacking it. Archives come over
 * real HTTP from a small server on its own thread, so the tests step frames until the tab is no
 * longer busy. Songs lie on disk in a stored form with filler added; a tap turns one back into
 * plain MIDI in a temporary file, and the path of that file goes to the player. Stored values and
 * pack folders must be prepared before the tab is first shown.
 */
#include "music/tab_midi_controller.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <mutex>
#include <thread>

#include "kits/content_mirrors.h"
#include "music/midi_filler.h"
#include "music_fixture.h"
#include "platform/ads_platform_controller.h"
#include "services/log/log.h"
#include "services/zip/zip_archive.h"

namespace dp {
namespace {

// MIDI pack archives on loopback under /midis/.
class PackServer {
 public:
  PackServer() {
    server_.Get(R"(/midis/(.*))", [this](const httplib::Request& request, httplib::Response& response) {
      // The handler runs on a server thread while Serve is called from the test thread, so both
      // take the lock before they touch the map.
      std::lock_guard lock(mutex_);
      const auto found = files_.find(request.matches[1]);
      if (found == files_.end()) {
        response.status = 404;
        return;
      }
      response.set_content(found->second, "application/zip");
    });
    // Binding happens before the thread starts, so the port is known by the time Base is called.
    // Letting the system choose it avoids clashes between test runs.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // A stop() before the loop runs is lost and the join would wait forever.
    while (!server_.is_running()) std::this_thread::yield();
  }
  // The loop has to be stopped before the join, which would otherwise not return.
  ~PackServer() {
    server_.stop();
    thread_.join();
  }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/midis/"; }
  void Serve(const std::string& name, std::string bytes) {
    std::lock_guard lock(mutex_);
    files_[name] = std::move(bytes);
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::map<std::string, std::string> files_;
};

// A minimal one-track file whose last byte is the given note. Files made with different notes
// differ in that one byte, so comparing bytes tells which song was played.
std::vector<std::uint8_t> Midi(std::uint8_t note) {
  return {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, note};
}

// The on-disk form of the same file, with the filler inserted. Playing it must give back exactly
// the bytes of Midi(note).
std::string Stored(std::uint8_t note) {
  auto stored = *midi_filler::Insert(Midi(note));
  return std::string(stored.begin(), stored.end());
}

class MidiTab : public MusicTest {
 protected:
  MidiTab() {
    // webOptions is static and outlives the fixture, so the destructor clears the value again for
    // the tests that follow.
    TabMidiController::webOptions.noProxy = "*";
    DeviceFacts facts = Device::Instance().Facts();
    facts.networkReachable = true;
    Device::Instance().SetFacts(facts);
  }
  ~MidiTab() override { TabMidiController::webOptions.noProxy.clear(); }

  void Build() {
    StartBoard();
    groups = &engine->Screen().AddChild("Groups");
    songs = &AddList("Songs");
    tabNode = &engine->Screen().AddChild("TabMidi");
    // Inactive while the parts are wired up, because the tab builds its lists on its first showing
    // and needs the templates, the content nodes and the server address by then.
    tabNode->SetActive(false);
    tab = &tabNode->Add<TabMidiController>();
    tab->objGroup = NodeTemplate([] { return MakeRow({}, {"Lock", "Loading"}); });
    tab->contentGroup = groups;
    tab->objItemGroup = NodeTemplate([] { return MakeRow({}); });
    tab->contentItemGroup = songs;
    tab->boardPlayback = &board->playback;
    tab->colorNormal = {1, 1, 1, 1};
    tab->colorSelected = {1, 0, 0, 1};
    tab->serverUrl = {server.Base()};
  }
  void Show() {
    tabNode->SetActive(true);
    Step();
  }
  Node& Pack(const std::string& id) { return *groups->FindChild(id); }
  bool Shows(const std::string& id, const char* mark) { return Pack(id).FindChild(mark)->IsActiveSelf(); }
  Color TintOf(const std::string& id) { return Pack(id).Get<ImageView>()->color; }
  // Steps until the download is over (the request is real).
  void WaitWhileBusy() {
    // Gives up after 500 frames, which is about one second of sleep in total. The short sleep
    // leaves time for the server and the request; without it the frames could run out before the
    // answer arrives.
    for (int i = 0; i < 500 && tab->isBusy; ++i) {
      Step();
      if (tab->isBusy) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_FALSE(tab->isBusy);
  }
  // Packs the given files and returns the bytes of the archive. The counter gives each call its
  // own folder, so files of an earlier pack cannot slip into a later one. EXPECT is used because
  // ASSERT needs a function that returns void.
  std::string PackArchive(const std::map<std::string, std::string>& files) {
    const auto folder = root / ("pack" + std::to_string(++packs));
    std::filesystem::create_directories(folder);
    for (const auto& [name, bytes] : files) EXPECT_TRUE(Files::WriteText((folder / name).string(), bytes));
    const std::string archive = (root / ("pack" + std::to_string(packs) + ".zip")).string();
    EXPECT_TRUE(ZipArchive::PackFolder(folder.string(), archive));
    return *Files::ReadText(archive);
  }
  // Stands in for the message sent when a reward video closes: "1" for a reward earned, "0" for
  // none.
  void Reward(bool earned) {
    ASSERT_NE(AdsPlatformController::instance(), nullptr);
    AdsPlatformController::instance()->Android_OnRewardClosed(earned ? "1" : "0");
  }

  PackServer server;
  int packs = 0;
  Node* groups = nullptr;
  Node* songs = nullptr;
  Node* tabNode = nullptr;
  TabMidiController* tab = nullptr;
};

TEST_F(MidiTab, FirstShowingSelectsTheInstalledPackAndListsItsSongs) {
  Build();
  WriteFile("Midis/Dangdut_1/Bintang Utara.mid.bytes", Stored(1));
  WriteFile("Midis/Dangdut_1/bulan.mid.bytes", Stored(2));
  // Lies beside the songs but lacks the song ending, so it must not get a row.
  WriteFile("Midis/Dangdut_1/readme.txt", "x");
  // A stored value of 1 means the pack has been unlocked, even though the key is named Locked.
  store->SetInt("LockedMidi_Pop_3", 1);
  Show();
  ASSERT_EQ(groups->ChildCount(), 16u);
  EXPECT_EQ(groups->Child(6).Name(), "Pop_1");
  EXPECT_EQ(Title(groups->Child(15)), "Pop Indo 10");
  int locks = 0;
  for (Node* button : groups->Children()) locks += button->FindChild("Lock")->IsActiveSelf() ? 1 : 0;
  // Of the 16 packs two are open: Pop_3 through the stored value, and one that needs no value set
  // here.
  EXPECT_EQ(locks, 14);
  EXPECT_FALSE(Shows("Pop_3", "Lock"));
  EXPECT_EQ(TintOf("Dangdut_1"), (Color{1, 0, 0, 1}));
  EXPECT_EQ(RectTransform::Of(*groups).pivot.y, 1);

  ASSERT_EQ(songs->ChildCount(), 2u);
  // The row title is the file name in capitals without ".mid.bytes", while the toast further down
  // keeps the original case.
  EXPECT_EQ(Title(songs->Child(0)), "BINTANG UTARA");
  EXPECT_EQ(Title(songs->Child(1)), "BULAN");
  EXPECT_EQ(Y(songs->Child(0)), 5);
  // Rows lie 107 apart, so the second one is at 5 - 107 = -102.
  EXPECT_EQ(Y(songs->Child(1)), -102);
  EXPECT_EQ(Height(*songs), 221);

  Click(songs->Child(1));
  const auto temp = Files::ReadBytes(dataDir + "/midi_temp001.mid");
  ASSERT_TRUE(temp);
  EXPECT_EQ(*temp, Midi(2));
  EXPECT_EQ(Plays().back().first, dataDir + "/midi_temp001.mid");
  EXPECT_EQ(Toasts().back(), "Playing song midi bulan");
}

TEST_F(MidiTab, ALockedPackIsUnlockedDownloadedAndPlayed) {
  Build();
  // The installed pack has a folder but no songs, so the two rows counted after the download can
  // come only from Pop_1.
  std::filesystem::create_directories(std::filesystem::path(dataDir) / "Midis/Dangdut_1");
  // The server's file is called "Pop1.zip" although the pack id is "Pop_1"; the id with its
  // underscore is used for the local archive, the folder and the stored keys.
  server.Serve("Pop1.zip", PackArchive({{"Satu.mid.bytes", Stored(3)}, {"Dua.mid.bytes", Stored(4)}}));
  Show();

  // No video ready: nothing but the tint.
  Click(Pack("Pop_1"));
  EXPECT_EQ(Toasts().back(), "Reward ads not ready");
  EXPECT_EQ(TintOf("Pop_1"), (Color{1, 0, 0, 1}));
  EXPECT_EQ(TintOf("Dangdut_1"), (Color{1, 1, 1, 1}));

  bridge->SetResult("IsRewardReady", true);
  Click(Pack("Pop_1"));
  // Closing the video without a reward must leave the lock on, and the next tap has to offer the
  // video again.
  Reward(false);
  EXPECT_EQ(Toasts().back(), "Reward ads failed");
  EXPECT_TRUE(Shows("Pop_1", "Lock"));

  Click(Pack("Pop_1"));
  Reward(true);
  // No frame has been stepped since the reward, so the unlocking, the stored value and the start
  // of the download all happen within the callback.
  EXPECT_EQ(store->GetInt("LockedMidi_Pop_1"), 1);
  EXPECT_FALSE(Shows("Pop_1", "Lock"));
  EXPECT_TRUE(Shows("Pop_1", "Loading"));
  EXPECT_TRUE(tab->isBusy);
  EXPECT_EQ(Toasts().back(), "Downloading data");
  // Taps wait while the pack comes down.
  Click(Pack("Dangdut_1"));
  EXPECT_EQ(TintOf("Dangdut_1"), (Color{1, 1, 1, 1}));
  WaitWhileBusy();
  EXPECT_FALSE(Shows("Pop_1", "Loading"));
  EXPECT_EQ(store->GetInt("DownloadedMidi_Pop_1"), 1);
  // The fetched archive is a working file and must be gone once it has been unpacked.
  EXPECT_FALSE(Exists("Pop_1.zip"));
  ASSERT_EQ(songs->ChildCount(), 2u);
  EXPECT_EQ(Title(songs->Child(0)), "DUA");
  Click(songs->Child(0));
  // Dua was stored with note 4 and is listed before Satu, so these bytes prove that the first row
  // plays its own file.
  EXPECT_EQ(*Files::ReadBytes(dataDir + "/midi_temp001.mid"), Midi(4));

  // A later start finds the pack open and downloaded.
  auto table = TabMidiController::PackTable();
  // Entry 6 is Pop_1, the same place its button has among the groups. Both flags are read back
  // from the stored values.
  EXPECT_FALSE(table[6].locked);
  EXPECT_TRUE(table[6].downloaded);
}

TEST_F(MidiTab, ABadDownloadLeavesThePackFolderAsItWas) {
  Build();
  // Both packs are unlocked in advance, so a tap starts the download without a reward video.
  store->SetInt("LockedMidi_Pop_2", 1);
  store->SetInt("LockedMidi_Pop_4", 1);
  // An older song in the folder makes the loss of existing content visible if a failed download
  // were to touch it.
  WriteFile("Midis/Pop_2/Old.mid.bytes", Stored(5));
  // An entry that climbs out of the pack folder refuses the whole archive.
  const auto folder = root / "evil";
  std::filesystem::create_directories(folder / "sub");
  ASSERT_TRUE(Files::WriteText((folder / "sub/x.mid.bytes").string(), Stored(6)));
  ASSERT_TRUE(ZipArchive::PackFolder(folder.string(), (root / "evil.zip").string()));
  std::string evil = *Files::ReadText((root / "evil.zip").string());
  for (std::size_t at = evil.find("sub/"); at != std::string::npos; at = evil.find("sub/", at))
    evil.replace(at, 4, "../");
  server.Serve("Pop2.zip", evil);
  Show();

  LogCapture log;
  Click(Pack("Pop_2"));
  WaitWhileBusy();
  EXPECT_EQ(Toasts().back(), "Donwload data error");
  EXPECT_TRUE(log.Has(LogLevel::Error, ""));
  EXPECT_TRUE(Exists("Midis/Pop_2/Old.mid.bytes"));
  EXPECT_FALSE(Exists("Midis/x.mid.bytes"));
  EXPECT_FALSE(store->Has("DownloadedMidi_Pop_2"));
  EXPECT_FALSE(Exists("Pop_2.zip"));

  // Not on the server at all.
  Click(Pack("Pop_4"));
  WaitWhileBusy();
  EXPECT_EQ(Toasts().back(), "Donwload data error");
  EXPECT_FALSE(store->Has("DownloadedMidi_Pop_4"));
}

TEST_F(MidiTab, AStoredFileTooShortForItsFillerIsNotPlayed) {
  Build();
  // Four bytes, too few to hold the filler that has to be taken out before playing.
  WriteFile("Midis/Dangdut_1/short.mid.bytes", "MThd");
  Show();
  LogCapture log;
  // Counted before the tap, so that a "Playing song" toast for the failed song would be noticed.
  const std::size_t toasts = Toasts().size();
  Click(songs->Child(0));
  EXPECT_TRUE(log.Has(LogLevel::Error, "Play MIDI"));
  EXPECT_EQ(Toasts().size(), toasts);
  EXPECT_TRUE(Plays().empty());
  // A name from outside the listing never leaves the pack folder.
  WriteFile("Midis/secret.mid.bytes", Stored(1));
  // The file exists and is a valid stored song, so the refusal must come from the name and not
  // from a failed read.
  tab->OnClickItemMidi("Dangdut_1", "../secret.mid.bytes");
  EXPECT_TRUE(Plays().empty());
}

}  // namespace
}  // namespace dp
