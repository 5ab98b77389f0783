/*
 * Drives the desktop media player through the bridge with real OGG, MP3 and MIDI files and checks
 * its messages, its count of played frames and the sound that comes out. A call goes from the
 * registry to the player, a decoding thread supplies frames, and the test pulls them out of the
 * mixer. The player's words come back through the message sink, which the tests give its chance by
 * draining the main-thread queue. The current mixer, the sink and the soundfont path are
 * process-wide, so the fixture sets them up before the player exists and puts them back
 * afterwards.
 */
#include "host/media_player/desktop_media_player.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host_media_player/song_files.h"
#include "services/audio/audio_test_files.h"
#include "services/audio/mixer.h"
#include "services/bridge/bridge_messages.h"
#include "services/bridge/bridge_registry.h"
#include "services/engine/main_thread_queue.h"
#include "services/files/files.h"
#include "services/log/log.h"

namespace dp {
namespace {

constexpr const char* kClass = "org.example.music.Player";
constexpr const char* kReceiver = "MusicReceiver";
constexpr int kRate = 48000;
// 480 frames at 48000 Hz are 10 ms, so 20 blocks make 0.2 s of song.
constexpr int kBlock = 480;

// The app's side of the bridge: the player's messages collected, a mixer the
// test pulls block by block as the audio thread would.
class DesktopMediaPlayerTest : public ::testing::Test {
 protected:
  // The mixer and the sink are in place before the player is made and InitPlayer runs, so nothing
  // it does or says at the start is missed. The process id and test name keep the folders of tests
  // running side by side apart.
  DesktopMediaPlayerTest() {
    root = std::filesystem::temp_directory_path() / ("media_player_test_" + std::to_string(::getpid()) + "_" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    Mixer::SetCurrent(&mixer);
    BridgeMessages::SetSink([this](const std::string& object, const std::string& method, const std::string& text) {
      EXPECT_EQ(object, kReceiver);
      EXPECT_EQ(method, "ReceiveFromAndroid");
      words.push_back(text);
    });
    player = std::make_shared<DesktopMediaPlayer>(kReceiver);
    registry.Register(kClass, player);
    javaClass = *registry.FindClass(kClass);
    Call("InitPlayer", {JavaActivity{}});
  }
  // Destroy has to come before Unregister, because the call finds the player through the registry.
  // The drain runs queued work while the sink and mixer are still set, and the sink is then
  // removed because it captures this fixture.
  ~DesktopMediaPlayerTest() override {
    Call("Destroy");
    registry.Unregister(kClass);
    MainThreadQueue::Instance().Drain();
    BridgeMessages::SetSink(nullptr);
    Mixer::SetCurrent(nullptr);
    DesktopMediaPlayer::soundfontPath = DesktopMediaPlayer::kDefaultSoundfont;
    std::filesystem::remove_all(root);
  }

  void Call(const std::string& method, BridgeArgs args = {}) {
    auto done = registry.CallVoid(javaClass, method, args);
    EXPECT_TRUE(done) << method << ": " << done.error().message;
  }
  void Play(const std::string& path, const std::string& vol = "100") {
    Call("Play", {JavaMap{{{"Path", path}, {"Vol", vol}}}});
  }
  bool IsPlaying() { return *registry.CallBool(javaClass, "isPlaying"); }
  // The count runs on from song to song, so a test notes it before Play and subtracts.
  std::int64_t Played() const { return std::static_pointer_cast<DesktopMediaPlayer>(player)->PlayedFrames(); }

  // Renders blocks until the player has said word (or a real-time bound
  // passes: the decoding thread is real), keeping the loudest sample heard.
  bool RenderUntil(const std::string& word, double maxSeconds = 20) {
    // Draining before looking means a word already queued is found without rendering another
    // block. The word may stand anywhere in the list, so a test that plays several songs clears
    // words first; otherwise an earlier FINISH would end the wait at once.
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxSeconds);
    while (std::chrono::steady_clock::now() < until) {
      MainThreadQueue::Instance().Drain();
      if (std::find(words.begin(), words.end(), word) != words.end()) return true;
      RenderBlock();
    }
    return false;
  }
  // The peak only rises here; a test that wants the loudness of a later stretch sets it to 0
  // first.
  void RenderBlock() {
    std::vector<float> out(kBlock * 2);
    mixer.RenderFrames(out.data(), kBlock);
    mixer.Update();
    for (float s : out) peak = std::max(peak, std::abs(s));
    // The decoding thread gets its turn, as it would beside a real device.
    std::this_thread::yield();
  }
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = (root / name).string();
    // EXPECT and not ASSERT, since ASSERT returns without a value and cannot stand in a function
    // that returns a string.
    EXPECT_TRUE(Files::WriteBytes(path, bytes));
    return path;
  }
  std::string Sine(const std::string& name, int format, int rate, int channels, double seconds) {
    const std::string path = (root / name).string();
    EXPECT_TRUE(test::WriteSound(path, format, channels, rate,
                                 test::Sine(static_cast<int>(seconds * rate), channels, rate, 440)));
    return path;
  }

  std::filesystem::path root;
  // Declared ahead of the registry and the player, so it is destroyed after them.
  Mixer mixer{MixerConfig{.sampleRate = kRate, .bufferFrames = 256}};
  BridgeRegistry registry;
  JavaClass javaClass;
  std::shared_ptr<BridgeComponent> player;
  std::vector<std::string> words;
  float peak = 0;
};

constexpr int kOgg = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
constexpr int kMp3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;

TEST_F(DesktopMediaPlayerTest, SongsPlayToTheirEndAtTheOutputRate) {
  struct Case {
    const char* name;
    // Called inside the loop, so each file is written just before it is played.
    std::function<std::string()> make;
    double minSeconds;
    double maxSeconds;
  };
  const std::vector<Case> cases = {
      {"ogg 44100 mono", [&] { return Sine("a.ogg", kOgg, 44100, 1, 1.0); }, 0.98, 1.02},
      {"ogg 48000 stereo", [&] { return Sine("b.ogg", kOgg, 48000, 2, 0.5); }, 0.49, 0.51},
      // An MP3 carries its encoder's delay and padding.
      {"mp3 44100 stereo", [&] { return Sine("c.mp3", kMp3, 44100, 2, 1.0); }, 0.98, 1.1},
      // Two half-second notes, then their release rings out.
      {"midi", [&] { return Write("d.mid", test_songs::MidiNotes(2)); }, 1.0, 6.0},
  };
  for (const Case& c : cases) {
    words.clear();
    peak = 0;
    const std::string path = c.make();
    const std::int64_t before = Played();
    Play(path);
    ASSERT_TRUE(RenderUntil("FINISH")) << c.name;
    EXPECT_EQ(words, (std::vector<std::string>{"PLAY", "FINISH"})) << c.name;
    // Frames are counted at the output rate, which is what shows the conversion: one second at
    // 44100 Hz must become about 48000 frames, or 1.0 s. Played unconverted it would be 44100 /
    // 48000 = 0.92 s, below the minimum of 0.98.
    const double seconds = static_cast<double>(Played() - before) / kRate;
    EXPECT_GE(seconds, c.minSeconds) << c.name;
    EXPECT_LE(seconds, c.maxSeconds) << c.name;
    EXPECT_GT(peak, 0.05f) << c.name;
    EXPECT_FALSE(IsPlaying()) << c.name;
  }
}

// A pulled mixer (a headless run) goes far faster than real time: it waits
// for the decoding thread, so a song pulled flat out plays whole, never dry.
TEST_F(DesktopMediaPlayerTest, APulledMixerWaitsForTheSongInsteadOfGoingDry) {
  const std::string cases[] = {Write("notes.mid", test_songs::MidiNotes(8)), Sine("tone.ogg", kOgg, 48000, 2, 2.0)};
  for (const std::string& path : cases) {
    words.clear();
    const std::int64_t dryBefore = std::static_pointer_cast<DesktopMediaPlayer>(player)->Underruns();
    Play(path);
    std::vector<float> out(kBlock * 2);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Unlike RenderBlock, this loop never yields to the decoding thread, so the mixer pulls as
    // fast as it can. Running out of time leaves FINISH out of words, which the comparison below
    // reports.
    while (std::find(words.begin(), words.end(), "FINISH") == words.end() && std::chrono::steady_clock::now() < until) {
      MainThreadQueue::Instance().Drain();
      mixer.RenderFrames(out.data(), kBlock);
      mixer.Update();
    }
    EXPECT_EQ(words, (std::vector<std::string>{"PLAY", "FINISH"})) << path;
    EXPECT_EQ(std::static_pointer_cast<DesktopMediaPlayer>(player)->Underruns(), dryBefore) << path;
  }
}

TEST_F(DesktopMediaPlayerTest, FilesThatDoNotPlayReportErrorWithALogLine) {
  const std::string ogg = Sine("real.ogg", kOgg, 44100, 1, 0.5);
  std::vector<std::uint8_t> oggHead;
  {
    std::ifstream in(ogg, std::ios::binary);
    oggHead.assign(std::istreambuf_iterator<char>(in), {});
    // Keeps the first 120 bytes, so the file begins as a genuine OGG and then breaks off.
    oggHead.resize(120);
  }
  // The header that makes libsndfile's WAV reader loop for ever.
  const std::vector<std::uint8_t> wavLoop = {'R', 'I', 'F', 'F', 20, 0, 0, 0, 'W', 'A', 'V', 'E', 'L', 'I',
                                             'S', 'T', 0,   0,   0,  0, 0, 0, 0,   0,   0,   0,   0,   0};
  std::vector<std::uint8_t> junk(5000);
  // A fixed pattern gives the same noise on every run: 7, 138, then 269 wrapped to 13.
  for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<std::uint8_t>(i * 131 + 7);
  // The three noise files open with the signature of a real format, so a look at the first bytes
  // alone cannot tell them from songs.
  std::vector<std::uint8_t> id3Junk = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0};
  id3Junk.insert(id3Junk.end(), junk.begin(), junk.end());
  std::vector<std::uint8_t> oggJunk = {'O', 'g', 'g', 'S'};
  oggJunk.insert(oggJunk.end(), junk.begin(), junk.end());
  std::vector<std::uint8_t> midiJunk = {'M', 'T', 'h', 'd'};
  midiJunk.insert(midiJunk.end(), junk.begin(), junk.begin() + 40);

  struct Case {
    const char* name;
    std::string path;
    // Only the last case overrides this: its MIDI file is sound and just the soundfont is missing.
    std::string soundfont = DesktopMediaPlayer::kDefaultSoundfont;
  };
  const std::vector<Case> cases = {
      {"missing file", (root / "gone.mp3").string()},
      {"empty file", Write("empty.mp3", {})},
      {"not audio", Write("junk.mp3", junk)},
      {"a WAV that loops libsndfile", Write("loop.ogg", wavLoop)},
      {"cut-off OGG", Write("cut.ogg", oggHead)},
      {"MP3 of noise", Write("noise.mp3", id3Junk)},
      {"OGG of noise", Write("noise.ogg", oggJunk)},
      {"MIDI of noise", Write("noise.mid", midiJunk)},
      {"no soundfont", Write("song.mid", test_songs::MidiNotes(1)), (root / "none.sf2").string()},
  };
  for (const Case& c : cases) {
    words.clear();
    DesktopMediaPlayer::soundfontPath = c.soundfont;
    // A fresh capture for each case, made before Play, so an error logged for an earlier file
    // cannot satisfy the check.
    LogCapture log;
    Play(c.path);
    ASSERT_TRUE(RenderUntil("ERROR")) << c.name;
    // A song that starts and then breaks may say PLAY first; never FINISH.
    EXPECT_EQ(words.back(), "ERROR") << c.name;
    EXPECT_TRUE(log.Has(LogLevel::Error, "Media player cannot play " + c.path)) << c.name;
    EXPECT_FALSE(IsPlaying()) << c.name;
  }
}

TEST_F(DesktopMediaPlayerTest, VolumePauseResumeAndStop) {
  const std::string path = Sine("long.ogg", kOgg, 48000, 1, 3.0);
  Play(path, "50");
  EXPECT_FLOAT_EQ(mixer.musicVolume(), 0.5f);
  ASSERT_TRUE(RenderUntil("PLAY"));
  // 40 blocks are 0.4 s, well inside the 3 s song, and each block holds more than four periods of
  // the 440 Hz tone, so the peak is reached.
  for (int i = 0; i < 40; ++i) RenderBlock();
  // The sine's amplitude 0.5 at half volume.
  EXPECT_NEAR(peak, 0.25f, 0.02f);
  EXPECT_TRUE(IsPlaying());

  Call("SetVolume", {std::string("100")});
  EXPECT_FLOAT_EQ(mixer.musicVolume(), 1.0f);

  Call("Pause");
  for (int i = 0; i < 2; ++i) RenderBlock();  // the ramp of the volume change
  // Read only after the ramp blocks, so frames used up while the volume settles do not count as
  // playing on through the pause.
  const std::int64_t held = Played();
  peak = 0;
  for (int i = 0; i < 20; ++i) RenderBlock();
  EXPECT_EQ(Played(), held);
  EXPECT_EQ(peak, 0.0f);

  Call("Resume");
  for (int i = 0; i < 20; ++i) RenderBlock();
  EXPECT_GT(Played(), held);
  EXPECT_NEAR(peak, 0.5f, 0.03f);

  Call("Stop");
  // The state changes with the call itself, whereas the STOP word may wait in the queue until the
  // drain below, as RenderBlock does not drain.
  EXPECT_FALSE(IsPlaying());
  RenderBlock();  // the master bus's look-ahead still holds the last frames
  peak = 0;
  for (int i = 0; i < 20; ++i) RenderBlock();
  EXPECT_EQ(peak, 0.0f);
  MainThreadQueue::Instance().Drain();
  EXPECT_EQ(words, (std::vector<std::string>{"PLAY", "PAUSE", "RESUME", "STOP"}));
}

TEST_F(DesktopMediaPlayerTest, ANewSongReplacesThePlayingOne) {
  Play(Sine("first.ogg", kOgg, 48000, 1, 5.0));
  ASSERT_TRUE(RenderUntil("PLAY"));
  words.clear();
  // Taken before the second Play with no block rendered between, so the difference holds whatever
  // is heard from then on. The second song is 0.5 s long; leftovers of the 5 s one would push the
  // total past 0.6. The word list also shows that a replaced song sends no STOP.
  const std::int64_t before = Played();
  Play(Sine("second.ogg", kOgg, 48000, 1, 0.5));
  ASSERT_TRUE(RenderUntil("FINISH"));
  EXPECT_EQ(words, (std::vector<std::string>{"PLAY", "FINISH"}));
  // What was left of the first song was dropped, not played first.
  EXPECT_LT(static_cast<double>(Played() - before) / kRate, 0.6);
}

// Goes to the registry directly because the Call helper fails the test on an error. The four calls
// are a bare string where a map belongs, a map without Vol, a volume that is not a number and an
// unknown method.
TEST_F(DesktopMediaPlayerTest, BadCallsAreRefused) {
  EXPECT_FALSE(registry.CallVoid(javaClass, "Play", {std::string("/x.mp3")}));
  EXPECT_FALSE(registry.CallVoid(javaClass, "Play", {JavaMap{{{"Path", "/x.mp3"}}}}));
  EXPECT_FALSE(registry.CallVoid(javaClass, "SetVolume", {std::string("loud")}));
  EXPECT_FALSE(registry.CallVoid(javaClass, "Rewind"));
}

}  // namespace
}  // namespace dp

// libsndfile 1.2.0 leaves the Vorbis decoder's info block behind when it
// gives up on a damaged OGG header (the cut-off song above); that is the
// library's, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:vorbis_info_init\n"; }
