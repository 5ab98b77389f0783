/*
 * Checks what AudioClip makes of sound files, good and bad. Files are written into a temporary
 * folder with libsndfile, some are then patched or cut at byte level, and Decode must either
 * return matching samples or an error naming the path. The type is judged by content, so file
 * names often disagree with it on purpose. The last test covers Load, which hands its results to
 * the main thread through the queue.
 */
#include "services/audio/audio_clip.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <optional>
#include <thread>

#include "services/audio/audio_test_files.h"
#include "services/engine/main_thread_queue.h"
#include "support/hostile_audio.h"

namespace dp {
namespace {

using test::Sine;
using test::TempFolder;
using test::WriteSound;

// One format to write and read back. The format joins libsndfile's container and codec flags, and
// the name becomes part of the test's name.
struct DecodeCase {
  const char* name;
  const char* file;
  int format;
  int channels;
  int rate;
  float tolerance;  // per sample; lossy codecs are checked by energy instead
  bool isLossy;
};

class ClipDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(ClipDecodeTest, DecodesWhatLibsndfileWrote) {
  const DecodeCase& c = GetParam();
  TempFolder folder;
  const std::string path = folder.File(c.file);
  // Half a second of sound, for example 22050 frames at 44100 Hz.
  const int frames = c.rate / 2;
  const auto written = Sine(frames, c.channels, c.rate, 440.0);
  ASSERT_TRUE(WriteSound(path, c.format, c.channels, c.rate, written));

  auto clip = AudioClip::Decode(path);
  ASSERT_TRUE(clip) << clip.error().message;
  EXPECT_EQ((*clip)->channels(), c.channels);
  EXPECT_EQ((*clip)->sampleRate(), c.rate);
  if (!c.isLossy) {
    // A lossless format must keep the exact frame count, which also makes the sample by sample
    // comparison below line up.
    ASSERT_EQ((*clip)->frames(), frames);
    float worst = 0;
    for (std::size_t i = 0; i < written.size(); ++i)
      worst = std::max(worst, std::abs((*clip)->samples()[i] - written[i]));
    EXPECT_LE(worst, c.tolerance);
  } else {
    // Encoders pad the start and end; the tone must still be there, not noise.
    EXPECT_NEAR(static_cast<double>((*clip)->frames()), frames, 3000.0);
    double energy = 0;
    for (float s : (*clip)->samples()) energy += static_cast<double>(s) * s;
    const double rms = std::sqrt(energy / static_cast<double>((*clip)->samples().size()));
    // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2), about 0.354, so 0.294 to 0.414 passes.
    // Silence would give 0.
    EXPECT_NEAR(rms, 0.5 / std::sqrt(2.0), 0.06);
  }
}

// The tolerance follows the sample format: about two 16-bit steps for PCM 16, and 0 for float
// files, which must come back exactly. Lossy cases do not read it. GoogleTest needs the names to
// be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Formats, ClipDecodeTest,
    ::testing::Values(DecodeCase{"Wav16Mono", "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 1.0f / 16000, false},
                      DecodeCase{"Wav24Stereo", "b.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 48000, 1e-6f, false},
                      DecodeCase{"WavFloat", "c.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 22050, 0.0f, false},
                      // WAVE_FORMAT_EXTENSIBLE and RF64 are WAV files to a user.
                      DecodeCase{"WavExtensible24", "f.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 2, 48000, 1e-6f,
                                 false},
                      DecodeCase{"Rf64Float", "g.wav", SF_FORMAT_RF64 | SF_FORMAT_FLOAT, 1, 44100, 0.0f, false},
                      // A compressed WAV decodes through the rebuilt header too.
                      DecodeCase{"WavImaAdpcm", "h.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 1, 44100, 0, true},
                      DecodeCase{"Ogg", "d.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100, 0, true},
                      // The MP3 carries a .wav name: the content decides, not the name.
                      DecodeCase{"Mp3NamedWav", "e.wav", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1, 44100, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClipDecode, RefusesBrokenAndOutOfRangeFiles) {
  TempFolder folder;
  const std::string good = folder.File("good.wav");
  ASSERT_TRUE(WriteSound(good, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, Sine(4410, 1, 44100, 440)));
  const auto goodBytes = test::ReadBytes(good);

  const std::string text = folder.File("text.wav");
  test::WriteBytes(text, {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!'});

  const std::string truncated = folder.File("truncated.wav");
  // Thirty bytes end inside the format chunk: the file still begins like a WAV, so it gets past
  // the type check and fails in decoding.
  test::WriteBytes(truncated, std::vector<char>(goodBytes.begin(), goodBytes.begin() + 30));

  const std::string sixChannels = folder.File("six.wav");
  // A well-formed file, refused for its channel count alone.
  ASSERT_TRUE(WriteSound(sixChannels, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 6, 44100, Sine(100, 6, 44100, 440)));

  // The header's rate field (bytes 24..27) patched to 5 MHz.
  const std::string absurdRate = folder.File("rate.wav");
  auto rateBytes = goodBytes;
  const std::uint32_t rate = 5'000'000;
  std::memcpy(rateBytes.data() + 24, &rate, sizeof(rate));
  test::WriteBytes(absurdRate, rateBytes);

  const std::string empty = folder.File("empty.wav");
  test::WriteBytes(empty, {});

  struct Case {
    std::string path;
    const char* reason;
  };
  // Each message must hold both the reason and the path, so that a log line tells which file was
  // refused and why.
  for (const Case& c : {Case{text, "Not a WAV, MP3 or OGG file"}, Case{truncated, "Cannot decode"},
                        Case{sixChannels, "channel count 6"}, Case{absurdRate, "sample rate 5000000"},
                        Case{empty, "empty"}, Case{folder.File("missing.wav"), "Cannot open"}}) {
    auto clip = AudioClip::Decode(c.path);
    ASSERT_FALSE(clip) << c.path;
    EXPECT_NE(clip.error().message.find(c.reason), std::string::npos) << clip.error().message;
    EXPECT_NE(clip.error().message.find(c.path), std::string::npos) << clip.error().message;
  }
  // Refusing a file never touches it.
  EXPECT_EQ(test::ReadBytes(absurdRate), rateBytes);
}

// Each file is decoded on a thread of its own: a decode that never returns
// fails the test instead of hanging it.
TEST(ClipDecode, NoFileKeepsTheDecoderRunning) {
  TempFolder folder;
  for (const auto& hostile : test::HostileAudioFiles()) {
    const std::string path = folder.File(std::string(hostile.name) + ".wav");
    test::WriteBytes(path, std::vector<char>(hostile.bytes.begin(), hostile.bytes.end()));
    // The promise is shared with the thread because a decode that hangs outlives this test; a
    // local one would be destroyed under it.
    auto promise = std::make_shared<std::promise<Result<std::shared_ptr<const AudioClip>>>>();
    auto result = promise->get_future();
    // Detached on purpose: joining, or the future of std::async, would wait for a decode that
    // never ends.
    std::thread([promise, path] { promise->set_value(AudioClip::Decode(path, AudioClip::Type::Wav)); }).detach();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready) << hostile.name << " never ends";
    auto clip = result.get();
    // Coming back in time is not enough; each of these files must also be refused.
    ASSERT_FALSE(clip) << hostile.name;
    EXPECT_NE(clip.error().message.find(path), std::string::npos) << clip.error().message;
  }
}

TEST(ClipDecode, ASampleSizePastTheEndIsClampedToWhatTheFileHolds) {
  TempFolder folder;
  const std::string path = folder.File("cut.wav");
  ASSERT_TRUE(WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, Sine(1000, 1, 44100, 440)));
  auto bytes = test::ReadBytes(path);
  const std::uint32_t claimed = 0x7fffff00;  // the "data" size of a writer that was cut off
  // Offset 40 is the data size in the 44-byte header. It now claims about 2 GB where 2000 bytes
  // follow, and the 1000 frames really there must still be read.
  std::memcpy(bytes.data() + 40, &claimed, sizeof claimed);
  test::WriteBytes(path, bytes);
  auto clip = AudioClip::Decode(path, AudioClip::Type::Wav);
  ASSERT_TRUE(clip) << clip.error().message;
  EXPECT_EQ((*clip)->frames(), 1000);
}

TEST(ClipDecode, ExpectedTypeMustMatchContents) {
  TempFolder folder;
  const std::string path = folder.File("song.wav");
  // Ogg data under a .wav name: asking for Ogg works, while asking for WAV is refused with the
  // type that was found.
  ASSERT_TRUE(WriteSound(path, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 44100, Sine(44100, 1, 44100, 440)));
  EXPECT_TRUE(AudioClip::Decode(path, AudioClip::Type::Ogg));
  auto asWav = AudioClip::Decode(path, AudioClip::Type::Wav);
  ASSERT_FALSE(asWav);
  EXPECT_NE(asWav.error().message.find("Not a WAV file (it is OGG)"), std::string::npos) << asWav.error().message;
}

TEST(ClipLoad, DeliversOnTheMainThreadThroughATicket) {
  TempFolder folder;
  const std::string path = folder.File("pad.wav");
  ASSERT_TRUE(WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, Sine(4800, 2, 48000, 440)));

  const auto mainThread = std::this_thread::get_id();
  std::vector<std::pair<std::thread::id, Result<std::shared_ptr<const AudioClip>>>> delivered;
  // Captures locals by reference, so every load must have delivered before the test returns; the
  // wait below sees to that.
  const auto record = [&](Result<std::shared_ptr<const AudioClip>> result) {
    delivered.emplace_back(std::this_thread::get_id(), std::move(result));
  };
  AudioClip::Load("file://" + path, record);
  AudioClip::Load(path, record);
  AudioClip::Load(folder.File("missing.wav"), record);
  AudioClip::Load("http://example.com/a.wav", record);
  EXPECT_TRUE(delivered.empty());  // never synchronously, not even a refusal

  // Each load holds a ticket until its result is queued, so this waits for all.
  MainThreadQueue::Instance().WaitForOpenWork();
  ASSERT_EQ(delivered.size(), 4u);
  int loaded = 0;
  // The results are checked without regard to their order, as they do not say which load they
  // belong to.
  for (auto& [thread, result] : delivered) {
    EXPECT_EQ(thread, mainThread);
    if (result) {
      ++loaded;
      // Frames count once for both channels: 4800 here, though the stereo file holds 9600 samples.
      EXPECT_EQ((*result)->frames(), 4800);
    }
  }
  EXPECT_EQ(loaded, 2);
}

}  // namespace
}  // namespace dp
