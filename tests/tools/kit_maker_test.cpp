/*
 * Makes kits from short tones written on the spot and reads them back through the program's own
 * document, mixer and pad player code. Each fixture owns a temporary folder with the sources and
 * the place for the kit beside each other, and hands MakeKit options that point there. Successful
 * runs are judged by the report, the kit document and the sound files together. Refused runs are
 * judged by what is on disk afterwards: no new kit, or the existing one unchanged.
 */
#include "kit_maker/kit_maker.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "board/json_data.h"
#include "board/json_data_ext.h"
#include "host/pad_player/desktop_pad_player.h"
#include "services/audio/mixer.h"
#include "services/engine/main_thread_queue.h"
#include "services/files/files.h"
#include "support/temp_folder.h"

namespace dp {
namespace {

namespace fs = std::filesystem;

// A short tone in any container libsndfile writes.
void WriteSource(const fs::path& path, int format, int rate, int channels, double frequency) {
  fs::create_directories(path.parent_path());
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  // A failed ASSERT leaves this helper but not the test that called it, which then goes on without
  // the file.
  ASSERT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
  // 0.3 s of interleaved samples: 48000 Hz in stereo gives 14400 frames and 28800 floats.
  std::vector<float> samples(std::size_t(0.3 * rate) * channels);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // The integer division i / channels is the frame number, so all channels of a frame get the
    // same value: in stereo, samples 6 and 7 both belong to frame 3.
    samples[i] = float(0.5 * std::sin(2 * M_PI * frequency * double(i / channels) / rate));
  }
  // Takes a count of frames, not samples, hence the division by channels.
  sf_writef_float(file, samples.data(), sf_count_t(samples.size() / channels));
  sf_close(file);
}

// folder is declared first because sources and kit are built from its path. The kit folder is only
// named here and not created, as MakeKit has to make it; its name becomes the document's id.
class KitMakerTest : public ::testing::Test {
 protected:
  kit_maker::Options Options() {
    kit_maker::Options options;
    options.sources = sources.string();
    options.kit = kit.string();
    options.name = "My Sounds";
    return options;
  }

  test::TempFolder folder{"kit_maker"};
  fs::path sources = folder.Path() / "sources";
  fs::path kit = folder.Path() / "UserKit_7";
};

TEST_F(KitMakerTest, MixedSourcesBecomeAKitTheProgramLoadsAndPlays) {
  // The sources differ in container, rate and channel count, so the single format checked further
  // down must come from conversion. The numbers at the start of the names fix the order in which
  // pads are filled.
  WriteSource(sources / "1 kick.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 2, 60);
  WriteSource(sources / "2 snare.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 1, 200);
  std::ofstream(sources / "3 broken.mp3") << "ID3 but nothing after it";
  WriteSource(sources / "4 hat.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 22050, 1, 3000);
  WriteSource(sources / "toms" / "low tom.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 2, 100);
  // A sound in a hidden folder is to be passed over without a trace: the report lists five sounds,
  // not six.
  WriteSource(sources / ".hidden" / "skip.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 100);

  auto report = kit_maker::MakeKit(Options());
  ASSERT_TRUE(report) << report.error().message;
  EXPECT_EQ(report->pads, 4);
  ASSERT_EQ(report->sounds.size(), 5u);
  // The broken file gets no pad and uses none up, so the hat after it takes pads_1_a2. The sound
  // in toms follows those at the top and is reported by its bare file name.
  const std::vector<std::pair<std::string, std::string>> expected = {{"1 kick.wav", "pads_1_a0"},
                                                                     {"2 snare.ogg", "pads_1_a1"},
                                                                     {"3 broken.mp3", ""},
                                                                     {"4 hat.flac", "pads_1_a2"},
                                                                     {"low tom.mp3", "pads_1_a3"}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(report->sounds[i].file, expected[i].first);
    EXPECT_EQ(report->sounds[i].pad, expected[i].second) << expected[i].first;
  }
  // The broken file is named with ffmpeg's reason; the others went on.
  EXPECT_FALSE(report->sounds[2].error.empty());
  EXPECT_NE(report->sounds[2].error.find((sources / "3 broken.mp3").string()), std::string::npos)
      << report->sounds[2].error;

  // The kit document, as the program reads it.
  auto text = Files::ReadText((kit / "kit.txt").string());
  ASSERT_TRUE(text);
  auto document = JsonData::Parse(*text);
  ASSERT_TRUE(document) << document.error().message;
  EXPECT_TRUE(document->IsUsable());
  EXPECT_EQ(document->id, "UserKit_7");
  EXPECT_EQ(document->name, "My Sounds");
  const JsonItemPad* hat = JsonDataExt::GetPad(*document, "pads_1_a2");
  ASSERT_NE(hat, nullptr);
  // The pad's text is the file name without its extension.
  EXPECT_EQ(hat->text, "4 hat");
  EXPECT_EQ(hat->vol, 100);
  EXPECT_EQ(JsonDataExt::GetPad(*document, "pads_1_a4"), nullptr);

  // Every pad sound is mono 16-bit 44100 Hz and plays on the desktop pad player.
  Mixer mixer({.sampleRate = 44100, .bufferFrames = 128});
  // Keeps a pointer to the mixer, so it is declared after it and destroyed before it.
  DesktopPadPlayer player(&mixer);
  for (const std::string id : {"pads_1_a0", "pads_1_a1", "pads_1_a2", "pads_1_a3"}) {
    SF_INFO info{};
    SNDFILE* file = sf_open((kit / (id + ".wav")).c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << id;
    // Closing here is fine for the checks that follow, because info is the test's own copy of the
    // header's values.
    sf_close(file);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16) << id;
    EXPECT_EQ(info.channels, 1) << id;
    EXPECT_EQ(info.samplerate, 44100) << id;
    // The tolerance leaves room for the silence that lossy encoding such as MP3 adds around a
    // sound.
    EXPECT_NEAR(double(info.frames) / 44100, 0.3, 0.06) << id;
    ASSERT_TRUE(player.Load((kit / (id + ".wav")).string(), id)) << id;
    MainThreadQueue::Instance().WaitForOpenWork();  // the sound is decoded on a worker
    player.Play(id, 1.0f);
    // 4096 stereo frames are about 93 ms, more than five periods of the 60 Hz kick, so even the
    // lowest tone reaches its peak in this block. The sources have an amplitude of 0.5, well above
    // the 0.1 asked for.
    std::vector<float> out(2 * 4096);
    mixer.RenderFrames(out.data(), 4096);
    mixer.Update();
    float peak = 0;
    for (float s : out) peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.1f) << id;
    // Without this the next pad's block could still hold this sound, and a silent pad would pass.
    player.Stop(id);
  }
  player.Release();

  // The index lists each folder read with its sounds.
  auto index = nlohmann::json::parse(*Files::ReadText((kit / "sound_index.json").string()));
  EXPECT_EQ(index["kit"], "My Sounds");
  ASSERT_EQ(index["folders"].size(), 2u);
  // The empty name stands for the source folder itself. Its four sounds include the broken one,
  // which is listed with an error.
  EXPECT_EQ(index["folders"][0]["folder"], "");
  EXPECT_EQ(index["folders"][0]["sounds"].size(), 4u);
  EXPECT_TRUE(index["folders"][0]["sounds"][2].contains("error"));
  EXPECT_EQ(index["folders"][1]["folder"], "toms");
  EXPECT_EQ(index["folders"][1]["sounds"][0]["pad"], "pads_1_a3");
  // Nothing but the kit is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), {}), 2);
}

TEST_F(KitMakerTest, ThirtySoundsFillBothGroupsAndTheRestAreListedUnused) {
  for (int i = 0; i < 31; ++i) {
    char name[16];
    // Two digits keep the order by name equal to the order by number: without them s10 would sort
    // before s2.
    std::snprintf(name, sizeof name, "s%02d.wav", i);
    WriteSource(sources / name, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 100 + 10 * i);
  }
  auto report = kit_maker::MakeKit(Options());
  ASSERT_TRUE(report) << report.error().message;
  EXPECT_EQ(report->pads, 30);
  // s30 is the 31st sound and finds all 30 pads taken. It is listed with neither a pad nor an
  // error, since nothing is wrong with the file.
  EXPECT_EQ(report->sounds.back().pad, "");
  EXPECT_TRUE(report->sounds.back().error.empty());
  for (const std::string& id : kit_maker::PadIds()) EXPECT_TRUE(fs::exists(kit / (id + ".wav"))) << id;
  auto document = JsonData::Parse(*Files::ReadText((kit / "kit.txt").string()));
  ASSERT_TRUE(document);
  ASSERT_NE(JsonDataExt::GetPad(*document, "pads_2_c4"), nullptr);
  // Counting starts at s00, so the last of the 30 pads holds s29.
  EXPECT_EQ(JsonDataExt::GetPad(*document, "pads_2_c4")->text, "s29");
}

TEST_F(KitMakerTest, NoKitIsMadeOverAnExistingOneOrFromNothingUsable) {
  // The comma expression creates the folder first and then yields the file's path, as the stream
  // cannot create a missing folder.
  std::ofstream((fs::create_directories(sources), sources / "notes.txt")) << "no sound";
  auto nothing = kit_maker::MakeKit(Options());
  ASSERT_FALSE(nothing);
  EXPECT_NE(nothing.error().message.find("no kit made"), std::string::npos);
  EXPECT_FALSE(fs::exists(kit));

  fs::create_directories(kit);
  // The text is deliberately not what MakeKit would write, so the comparison below shows that the
  // file was left alone.
  std::ofstream(kit / "kit.txt") << "{\"id\":\"mine\"}";
  WriteSource(sources / "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 100);
  auto over = kit_maker::MakeKit(Options());
  ASSERT_FALSE(over);
  EXPECT_EQ(*Files::ReadText((kit / "kit.txt").string()), "{\"id\":\"mine\"}");
  // Just sources and kit remain, so the refused run left no working folder beside them.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), {}), 2);
}

}  // namespace
}  // namespace dp

namespace dp {
namespace {

// Options also writes the files: two sources that fill pads_1_a0 and pads_1_a1 by name order, one
// layer sound and the shaping text given. It can be called again in the same test, as it writes
// the same sounds over themselves.
class KitMakerShapingTest : public ::testing::Test {
 protected:
  test::TempFolder folder{"kit_maker_shaping"};
  fs::path sources = folder.Path() / "sources";
  fs::path shaping = folder.Path() / "shaping";
  fs::path kit = folder.Path() / "UserKit_8";

  kit_maker::Options Options(const std::string& text) {
    WriteSource(sources / "1 open hat.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 4000);
    WriteSource(sources / "2 closed hat.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 6000);
    // Stereo at 48000 Hz, so that the layer's rate in the finished kit shows whether it was
    // converted.
    WriteSource(shaping / "soft" / "hat soft.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000, 2, 3000);
    std::ofstream(shaping / "shaping.json") << text;
    kit_maker::Options options;
    options.sources = sources.string();
    options.kit = kit.string();
    options.shaping = (shaping / "shaping.json").string();
    return options;
  }
};

// The shaping file's fields land in the kit document, its layers become kit
// sounds, and the kit as the program reads it holds them.
TEST_F(KitMakerShapingTest, ShapingAndLayersReachTheKitDocument) {
  // The layer's path is relative to the folder of shaping.json, not to the sources.
  auto report = kit_maker::MakeKit(
      Options(R"({"pads_1_a0":{"choke":1,"decay":400,"layers":[{"sound":"soft/hat soft.flac","min":0,"max":0.5}]},)"
              R"("pads_1_a1":{"choke":1,"pitch":-3,"pan":25}})"));
  ASSERT_TRUE(report) << report.error().message;
  auto document = JsonData::Parse(*Files::ReadText((kit / "kit.txt").string()));
  ASSERT_TRUE(document);
  const JsonItemPad& open = *document->pads_1->a0;
  EXPECT_EQ(open.text, "1 open hat");
  EXPECT_EQ(open.choke, 1);
  EXPECT_EQ(open.decayMs, 400);
  ASSERT_EQ(open.layers.size(), 1u);
  // The layer is renamed after its pad and its place in the list. The final 1 is not in the
  // shaping text; it is the value a layer has when none is given.
  EXPECT_EQ(open.layers[0], (JsonPadLayer{"pads_1_a0_layer1.wav", 0, 0.5, 1}));
  SF_INFO info{};
  SNDFILE* layer = sf_open((kit / "pads_1_a0_layer1.wav").c_str(), SFM_READ, &info);
  ASSERT_NE(layer, nullptr);
  sf_close(layer);
  EXPECT_EQ(info.samplerate, 44100);
  const JsonItemPad& closed = *document->pads_1->a1;
  EXPECT_EQ(closed.choke, 1);
  EXPECT_EQ(closed.pitch, -3);
  EXPECT_EQ(closed.pan, 25);
}

// The first text climbs to a file that does exist, so a missing file cannot be the cause of the
// refusal. pads_2_c4 is a real pad name, but two sources leave it without a sound.
TEST_F(KitMakerShapingTest, ALayerOutsideTheShapingFolderOrAnUnknownPadMakesNoKit) {
  for (const char* text :
       {R"({"pads_1_a0":{"layers":[{"sound":"../sources/2 closed hat.wav"}]}})",
        R"({"pads_1_a0":{"layers":[{"sound":"/etc/hostname"}]}})", R"({"pads_2_c4":{"choke":1}})", "not json"}) {
    SCOPED_TRACE(text);
    auto report = kit_maker::MakeKit(Options(text));
    EXPECT_FALSE(report);
    // Also keeps the cases independent: a kit left by one would give the next another reason to be
    // refused.
    EXPECT_FALSE(fs::exists(kit));
  }
}

}  // namespace
}  // namespace dp
