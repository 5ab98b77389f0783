// The play dialog on the real program: PLAY on the board and PLAY ALONG in
// the menu open it on its three tabs; a built-in song and a MIDI song of the
// installed pack play under the pads into the same output; a take exported
// from the Recorded tab is written as a WAV file.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/program_fixture.h"
#include "services/store/settings_store.h"
#include "support/wav_file.h"

namespace dp {
namespace {

constexpr long kRate = 44100;
const std::string kPanel = "PlayDialog/Panel/Inner/";

// The level of the capture between two times of the run, in seconds.
double Rms(const std::vector<float>& left, double from, double to) {
  const auto begin = static_cast<std::size_t>(std::max(0.0, from) * kRate);
  const auto end = std::min(left.size(), static_cast<std::size_t>(to * kRate));
  if (end <= begin) return -1;
  double sum = 0;
  for (std::size_t i = begin; i < end; ++i) sum += static_cast<double>(left[i]) * left[i];
  return std::sqrt(sum / static_cast<double>(end - begin));
}

// When each script line ran, from the runner's log lines "FILE:LINE: tap ... at T s".
std::map<int, double> StepTimes(const std::string& output) {
  std::map<int, double> times;
  const std::regex line(R"(run\.txt:(\d+): .* at ([0-9.]+) s)");
  for (std::sregex_iterator it(output.begin(), output.end(), line), end; it != end; ++it)
    times[std::stoi((*it)[1])] = std::stod((*it)[2]);
  return times;
}

std::string ReadText(const std::string& path) {
  std::ifstream file(path);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

bool IsPng(const std::string& path) {
  return std::filesystem::is_regular_file(path) && std::filesystem::file_size(path) > 1000;
}

// A second and a half of a 330 Hz tone as an MP3 file.
bool WriteMp3(const std::string& path) {
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 1;
  info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) return false;
  std::vector<float> tone(static_cast<std::size_t>(kRate * 3 / 2));
  for (std::size_t i = 0; i < tone.size(); ++i)
    tone[i] = 0.4f * static_cast<float>(std::sin(2 * M_PI * 330 * static_cast<double>(i) / kRate));
  const auto written = sf_writef_float(file, tone.data(), static_cast<sf_count_t>(tone.size()));
  sf_close(file);
  return written == static_cast<sf_count_t>(tone.size());
}

class PlayDialogTest : public ProgramTest {
 protected:
  int StoredInt(const std::string& key) const {
    auto store = SettingsStore::Open(Path("settings.sqlite3"));
    return store ? (*store)->GetInt(key, -1) : -2;
  }
};

TEST_F(PlayDialogTest, TheBoardAndTheMenuOpenItsThreeTabs) {
  std::ostringstream script;
  script << "wait 6\ntap TopBar/btnPlay\nwait 0.5\n"
         << "expect PlayDialog active true\n"
         << "expect " << kPanel << "TabSongs active true\n"
         << "screenshot " << Path("songs.png") << "\n"
         << "dump " << Path("songs.json") << "\n"
         << "tap " << kPanel << "TAB left/Recorded\nwait 0.3\n"
         << "expect " << kPanel << "TabSongs active false\n"
         << "expect " << kPanel << "TabRecord active true\n"
         << "expect " << kPanel << "btnOpenSongLocal active false\n"
         << "expect " << kPanel << "TabRecord/RecordList/Empty active true\n"
         << "screenshot " << Path("recorded.png") << "\n"
         << "tap " << kPanel << "TAB left/Midi\nwait 0.5\n"
         << "expect " << kPanel << "TabMidi active true\n"
         << "expect " << kPanel << "TabMidi/PackList/Content/Dangdut_1/Lock active false\n"
         << "expect " << kPanel << "TabMidi/PackList/Content/Pop_1/Lock active true\n"
         << "dump " << Path("midi.json") << "\n"
         << "screenshot " << Path("midi.png") << "\n"
         << "key Escape\nwait 0.5\n"
         << "expect PlayDialog active false\n"
         << "tap TopBar/btnMenu\nwait 0.5\n"
         << "tap MenuDialog/Panel/Inner/btnPlayAlong\nwait 0.5\n"
         << "expect MenuDialog active false\n"
         << "expect PlayDialog active true\n"
         << "expect " << kPanel << "TabSongs active true\n"
         << "tap " << kPanel << "btnClose\nwait 0.5\n"
         << "expect PlayDialog active false\n";
  const Outcome outcome = Run("--start-screen SplashLoader --script '" + WriteScript(script.str()) + "'");
  ASSERT_EQ(outcome.code, 0) << outcome.output;
  for (const char* shot : {"songs.png", "recorded.png", "midi.png"}) EXPECT_TRUE(IsPng(Path(shot))) << shot;
  // The five built-in songs of the packaged list, and the installed pack's songs.
  const std::string songs = ReadText(Path("songs.json"));
  for (const char* title :
       {"Angin Sore Cilacap", "Lampu Kota Tengah Malam", "Pasar Minggu Pagi", "Sepeda Tua Bapak", "Hujan di Atap Seng"})
    EXPECT_NE(songs.find(std::string("\"") + title + "\""), std::string::npos) << title;
  const std::string midi = ReadText(Path("midi.json"));
  for (const char* title : {"BINTANG UTARA", "BULAN SELATAN", "LAMPU KEMARAU", "OMBAK KOTA"})
    EXPECT_NE(midi.find(title), std::string::npos) << title;
}

// Nothing set up: a locked MIDI pack, once its video is watched, downloads
// from the content tree shipped beside the program.
TEST_F(PlayDialogTest, WithNoMirrorConfiguredAMidiPackDownloadsFromTheShippedTree) {
  std::ostringstream script;
  script << "wait 6\ntap TopBar/btnPlay\nwait 0.5\n"
         << "tap " << kPanel << "TAB left/Midi\nwait 0.5\n"
         << "expect " << kPanel << "TabMidi/PackList/Content/Dangdut_2/Lock active true\n"
         << "tap " << kPanel << "TabMidi/PackList/Content/Dangdut_2\nwait 3\n"
         << "expect " << kPanel << "TabMidi/PackList/Content/Dangdut_2/Lock active false\n";
  const Outcome outcome = Run("--start-screen SplashLoader --script '" + WriteScript(script.str()) + "'");
  ASSERT_EQ(outcome.code, 0) << outcome.output;
  EXPECT_EQ(outcome.output.find("Donwload data error"), std::string::npos) << outcome.output;
  EXPECT_EQ(StoredInt("DownloadedMidi_Dangdut_2"), 1);
  int songs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Path("data/Midis/Dangdut_2")))
    songs += entry.path().string().ends_with(".mid.bytes") ? 1 : 0;
  EXPECT_GE(songs, 3);
}

TEST_F(PlayDialogTest, ASongAndAMidiSongPlayUnderThePadsAndATakeExportsToWav) {
  // Line numbers matter: the times of lines 4, 8, 10, 16, 18 and 20 are read
  // back from the log. The song plays, REC starts a take over it, a pad is
  // hit, STOP ends both; then a MIDI song with a pad over it, and STOP.
  std::ostringstream script;
  script << "wait 6\n"                                                                    // 1
         << "tap TopBar/btnPlay\n"                                                        // 2
         << "wait 0.5\n"                                                                  // 3
         << "tap " << kPanel << "TabSongs/SongList/Content/Angin Sore Cilacap\n"          // 4
         << "wait 1.5\n"                                                                  // 5
         << "tap TopBar/btnRecord\n"                                                      // 6
         << "wait 0.1\n"                                                                  // 7
         << "tap Groups/Pads1/a0\n"                                                       // 8
         << "wait 1\n"                                                                    // 9
         << "tap TopBar/btnStop\n"                                                        // 10
         << "wait 0.5\n"                                                                  // 11
         << "tap TopBar/btnPlay\n"                                                        // 12
         << "wait 0.5\n"                                                                  // 13
         << "tap " << kPanel << "TAB left/Midi\n"                                         // 14
         << "wait 0.5\n"                                                                  // 15
         << "tap " << kPanel << "TabMidi/MidiSongList/Content/Bintang Utara.mid.bytes\n"  // 16
         << "wait 1.5\n"                                                                  // 17
         << "tap Groups/Pads1/a0\n"                                                       // 18
         << "wait 1\n"                                                                    // 19
         << "tap TopBar/btnStop\n"                                                        // 20
         << "wait 1\n"
         << "expect TopBar/btnPlay active true\n"
         << "tap TopBar/btnPlay\nwait 0.5\n"
         << "tap " << kPanel << "TAB left/Recorded\nwait 0.5\n"
         << "dump " << Path("recorded.json") << "\n"
         << "share " << Path("My take.wav") << "\n"
         << "tap " << kPanel << "TabRecord/RecordList/Content/UserRecord_1/Share\nwait 3\n"
         << "expect " << kPanel << "TabRecord/Loading active false\n";
  const std::string capture = Path("capture.wav");
  const Outcome outcome =
      Run("--start-screen SplashLoader --audio-capture '" + capture + "' --script '" + WriteScript(script.str()) + "'");
  ASSERT_EQ(outcome.code, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("Player Message PLAY"), std::string::npos) << outcome.output;

  EXPECT_NE(ReadText(Path("recorded.json")).find("Kit: Belvaro"), std::string::npos);

  const auto times = StepTimes(outcome.output);
  for (int line : {4, 8, 10, 16, 18, 20}) ASSERT_TRUE(times.contains(line)) << line << "\n" << outcome.output;
  const std::vector<float> left = ReadLeftChannel(capture);
  ASSERT_FALSE(left.empty());

  const double beforeSong = Rms(left, times.at(4) - 1.0, times.at(4));
  const double song = Rms(left, times.at(4) + 0.5, times.at(8));
  const double songAndPad = Rms(left, times.at(8), times.at(8) + 0.3);
  const double betweenStops = Rms(left, times.at(10) + 0.3, times.at(16));
  const double midi = Rms(left, times.at(16) + 0.5, times.at(18));
  const double midiAndPad = Rms(left, times.at(18), times.at(18) + 0.3);
  const double afterStop = Rms(left, times.at(20) + 0.3, times.at(20) + 0.9);
  SCOPED_TRACE(::testing::Message() << "levels: before " << beforeSong << ", song " << song << ", song and pad "
                                    << songAndPad << ", between " << betweenStops << ", midi " << midi
                                    << ", midi and pad " << midiAndPad << ", after " << afterStop);
  EXPECT_LT(beforeSong, 1e-4);
  EXPECT_GT(song, 0.01);
  EXPECT_GT(midi, 0.01) << outcome.output;
  // The pad's hit sums with the music, it does not replace it.
  EXPECT_GT(songAndPad, song * 1.2);
  EXPECT_GT(midiAndPad, midi * 1.2);
  // STOP silences the music as well as the pads.
  EXPECT_LT(betweenStops, 1e-4);
  EXPECT_LT(afterStop, 1e-4);

  // The take (REC until STOP) was exported into the share folder as a mono
  // WAV, and its copy saved where the user chose.
  std::vector<std::filesystem::path> wavs;
  for (const auto& entry : std::filesystem::directory_iterator(Path("data") + "/ShareKit"))
    if (entry.path().extension() == ".wav") wavs.push_back(entry.path());
  ASSERT_EQ(wavs.size(), 1u) << outcome.output;
  const std::string saved = Path("My take.wav");
  ASSERT_TRUE(std::filesystem::exists(saved)) << outcome.output;
  EXPECT_EQ(ReadText(saved), ReadText(wavs[0].string()));
  SF_INFO info{};
  SNDFILE* wav = sf_open(saved.c_str(), SFM_READ, &info);
  ASSERT_NE(wav, nullptr);
  sf_close(wav);
  EXPECT_EQ(info.channels, 1);
  EXPECT_EQ(info.samplerate, kRate);
  EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  EXPECT_GT(info.frames, kRate / 4);
}

TEST_F(PlayDialogTest, AnImportedMp3IsListedPlayedAndDeleted) {
  const std::string mp3 = Path("Hari Minggu.mp3");
  ASSERT_TRUE(WriteMp3(mp3));
  const std::string row = kPanel + "TabSongs/SongList/Content/UserSong_1";
  std::ostringstream script;
  script << "wait 6\n"                                // 1
         << "tap TopBar/btnPlay\n"                    // 2
         << "wait 0.5\n"                              // 3
         << "pick " << mp3 << "\n"                    // 4
         << "tap " << kPanel << "btnOpenSongLocal\n"  // 5
         << "wait 0.5\n"                              // 6
         << "dump " << Path("imported.json") << "\n"  // 7
         << "expect " << row
         << " active true\n"  // 8
         // The sixth row is below the list's fold: a finger drags the list up.
         << "drag " << kPanel << "TabSongs/SongList 0 -600\n"  // 9
         << "tap " << row << "\n"                              // 10
         << "wait 1\n"
         << "tap TopBar/btnStop\n"  // 12
         << "wait 0.5\n"
         << "tap TopBar/btnPlay\nwait 0.5\n"
         << "drag " << kPanel << "TabSongs/SongList 0 -600\n"
         << "tap " << row << "/Delete\nwait 0.3\n"
         << "dump " << Path("deleted.json") << "\n";
  const std::string capture = Path("capture.wav");
  const Outcome outcome =
      Run("--start-screen SplashLoader --audio-capture '" + capture + "' --script '" + WriteScript(script.str()) + "'");
  ASSERT_EQ(outcome.code, 0) << outcome.output;

  // Listed under its file's name after the built-in songs, played, and gone
  // with its copy once deleted; the counter stays, so the next import gets a
  // new id.
  const std::string imported = ReadText(Path("imported.json"));
  EXPECT_NE(imported.find("\"Hari Minggu\""), std::string::npos);
  EXPECT_EQ(ReadText(Path("deleted.json")).find("UserSong_1"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(Path("data") + "/SongUser/UserSong_1.mp3"));
  EXPECT_TRUE(std::filesystem::exists(mp3));
  EXPECT_FALSE(StoredHas("SaveItemUser"));
  EXPECT_EQ(StoredInt("CounterOpenSong"), 1);

  const auto times = StepTimes(outcome.output);
  ASSERT_TRUE(times.contains(10) && times.contains(12)) << outcome.output;
  const std::vector<float> left = ReadLeftChannel(capture);
  EXPECT_GT(Rms(left, times.at(10) + 0.3, times.at(12)), 0.05);
  EXPECT_LT(Rms(left, times.at(12) + 0.3, times.at(12) + 0.5), 1e-4);
}

}  // namespace
}  // namespace dp
